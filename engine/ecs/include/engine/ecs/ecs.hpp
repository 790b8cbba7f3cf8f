#pragma once
// Everything of the entity-component-system core in one include.

#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/local.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/trigger.hpp>
#include <engine/ecs/world.hpp>
