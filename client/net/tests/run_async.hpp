#pragma once

// Runs one coroutine of the code under test to completion on a private io_context.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace net_test {

// co_spawn hands results over default-constructed slots; our results are not all that.
template <class T>
boost::asio::awaitable<std::optional<T>> optional_result(boost::asio::awaitable<T> task) {
    co_return co_await std::move(task);
}

template <class T>
T run_async(boost::asio::awaitable<T> task) {
    // Never destroyed: a blocking-pool thread may still be releasing its hold on this context
    // just after the coroutine's result was handed over, and the test's pool outlives the call.
    auto& io = *new boost::asio::io_context(1);
    std::optional<T> result;
    std::exception_ptr failure;
    bool finished = false;
    boost::asio::co_spawn(io, optional_result(std::move(task)),
                          [&](std::exception_ptr e, std::optional<T> value) {
                              failure = e;
                              result = std::move(value);
                              finished = true;
                              io.stop();
                          });
    // Bounded: a hung coroutine fails the test instead of hanging it.
    io.run_for(std::chrono::seconds(60));
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (!finished || !result) {
        throw std::runtime_error("coroutine did not finish");
    }
    return std::move(*result);
}

}  // namespace net_test
