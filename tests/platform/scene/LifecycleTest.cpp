#include <gtest/gtest.h>

#include "platform/scene/Scene.h"
