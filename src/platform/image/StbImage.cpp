// The one translation unit that compiles stb_image; nothing else defines the macro or links libstb's copy.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
