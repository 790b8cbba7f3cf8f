// The one translation unit that holds the tinygltf implementation. Images are decoded by our own
// code (tinygltf's image loader is switched off per loader), stb comes from kovali_stb.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#define TINYGLTF_USE_CPP14
#include <stb_image.h>
#include <stb_image_write.h>
#include <tiny_gltf.h>
