#pragma once
namespace cattery {
// Registers the engine's component types (RegisterPlatformTypes) and the game's with the type registry.
// Idempotent.
void RegisterAllTypes();
}  // namespace cattery
