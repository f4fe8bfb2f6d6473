#include "platform/anim/Animator.h"

namespace cattery {

void Animator::SetBool(std::string_view name, bool value) {
    for (auto& p : params_)
        if (p.first == name) {
            p.second = value;
            return;
        }
    params_.emplace_back(std::string(name), value);
}

bool Animator::GetBool(std::string_view name) const {
    for (const auto& p : params_)
        if (p.first == name) return p.second;
    return false;
}

void Animator::Describe(TypeInfo<Animator>& t) { t.Field("speed", &Animator::speed); }

}  // namespace cattery
