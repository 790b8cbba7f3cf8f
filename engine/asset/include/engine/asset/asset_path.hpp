#pragma once
// Asset paths: "path/in/source.ext", "source://path/in/source.ext", either with "#Label" to
// name a sub-asset. Paths are kept normalised ('/' separators, no "." or ".." parts) and can
// never name anything outside the root of their source.

#include <expected>
#include <string>
#include <string_view>

namespace engine::asset {

class AssetPath {
  public:
    // Refuses absolute paths and paths that climb above their source's root.
    static std::expected<AssetPath, std::string> parse(std::string_view text);

    // The source's name; empty for the default source.
    const std::string& source() const { return source_; }
    const std::string& path() const { return path_; }
    const std::string& label() const { return label_; }
    bool has_label() const { return !label_.empty(); }

    AssetPath without_label() const;
    AssetPath with_label(std::string label) const;
    // The lower-case text after the last '.' of the file name; empty when there is none.
    std::string extension() const;
    // A path named inside a document at this path: relative to the document's folder in the
    // same source. Other sources and absolute paths are refused, as is leaving the root.
    std::expected<AssetPath, std::string> resolve_relative(std::string_view relative) const;

    // The canonical text, "source://path#label" (without the parts that are empty).
    std::string to_string() const;
    friend bool operator==(const AssetPath&, const AssetPath&) = default;

  private:
    std::string source_;
    std::string path_;
    std::string label_;
};

}  // namespace engine::asset
