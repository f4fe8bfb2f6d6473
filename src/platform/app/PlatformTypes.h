#pragma once
namespace cattery {
// Registers the engine's component types and resource loaders (render, interface, audio, physics,
// animation) with the type registry and the resource store. Idempotent and safe to call from several
// threads at once.
void RegisterPlatformTypes();
}  // namespace cattery
