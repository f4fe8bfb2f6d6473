#pragma once
namespace cattery {
// Registers every component type of the engine and the game with the type registry. Idempotent.
void RegisterAllTypes();
}  // namespace cattery
