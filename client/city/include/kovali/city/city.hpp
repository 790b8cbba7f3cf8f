#pragma once
// The streamed city as other features read it: its streaming plugin and visuals, the city
// assets and textures, the glow rules, patterns, facades, surface detail, foliage, vegetation,
// mip levels and the anime look.

#include "kovali/city/anime_look.hpp"
#include "kovali/city/city_assets.hpp"
#include "kovali/city/city_mips.hpp"
#include "kovali/city/city_streaming_plugin.hpp"
#include "kovali/city/city_visuals.hpp"
#include "kovali/city/facade.hpp"
#include "kovali/city/foliage_reshape.hpp"
#include "kovali/city/glow_rules.hpp"
#include "kovali/city/patterns.hpp"
#include "kovali/city/surface_detail.hpp"
#include "kovali/city/textures.hpp"
#include "kovali/city/vegetation_visuals.hpp"
