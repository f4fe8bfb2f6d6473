// The one translation unit that compiles stb_truetype; nothing else defines the macro or links libstb's copy.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
