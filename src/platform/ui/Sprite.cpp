/*
 * Loads a PNG as a sprite covering the whole texture, with optional border widths from a JSON file
 * of the same name beside it. The registered loader fetches the texture, wraps it with
 * Sprite::Whole and passes the sprite to LoadSpriteBorder, which relies on the rect set by then to
 * check the widths. A missing texture fails the load, while a missing or faulty border file only
 * leaves the sprite without a border.
 */
#include "platform/ui/Sprite.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

namespace cattery {
namespace {

using Json = nlohmann::json;

// A finite number of zero or more from `obj[key]`, or a message saying what is wrong with it.
bool ReadSize(const Json& obj, const char* key, float& out, std::string& why) {
    const auto it = obj.find(key);
    if (it == obj.end()) {
        why = fmt::format("\"border\" has no \"{}\"", key);
        return false;
    }
    if (!it->is_number()) {
        why = fmt::format("\"border.{}\" must be a number, got {}", key, it->dump());
        return false;
    }
    const double v = it->get<double>();
    if (!std::isfinite(v) || v < 0.0) {
        why = fmt::format("\"border.{}\" must be zero or more, got {}", key, it->dump());
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

// Writes `border` only when everything has passed; on failure `why` holds the first problem found,
// for the caller to log.
bool ParseBorder(const std::string& text, const Sprite& sprite, glm::vec4& border, std::string& why) {
    // The last argument turns exceptions off, so bad text comes back as a discarded value. An
    // empty file ends here too.
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        why = "not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        why = fmt::format("expected an object, got {}", doc.type_name());
        return false;
    }
    const glm::vec2 size{sprite.rect.z, sprite.rect.w};
    // Optional: it ties the border to the image it was measured on, so [64, 64] beside a 128 x 128
    // image is refused rather than applied at the wrong scale.
    if (const auto s = doc.find("size"); s != doc.end()) {
        if (!s->is_array() || s->size() != 2 || !(*s)[0].is_number() || !(*s)[1].is_number()) {
            why = fmt::format("\"size\" must be [width, height], got {}", s->dump());
            return false;
        }
        const glm::vec2 given{(*s)[0].get<float>(), (*s)[1].get<float>()};
        if (given != size) {
            why =
                fmt::format("\"size\" is {} x {} but the image is {} x {}", given.x, given.y, size.x, size.y);
            return false;
        }
    }
    const auto b = doc.find("border");
    if (b == doc.end()) {
        why = "missing \"border\"";
        return false;
    }
    if (!b->is_object()) {
        why = fmt::format("\"border\" must be an object, got {}", b->dump());
        return false;
    }
    glm::vec4 v{0.0f};
    // The vector's order is left, bottom, right, top. The chain stops at the first bad entry, so
    // `why` describes that one.
    if (!ReadSize(*b, "left", v.x, why) || !ReadSize(*b, "bottom", v.y, why) ||
        !ReadSize(*b, "right", v.z, why) || !ReadSize(*b, "top", v.w, why))
        return false;
    // Borders may meet but not overlap: on an image 64 wide, 30 + 34 passes with no middle left
    // and 30 + 35 is refused.
    if (v.x + v.z > size.x) {
        why = fmt::format("left and right borders ({} + {}) are wider than the image ({})", v.x, v.z, size.x);
        return false;
    }
    if (v.y + v.w > size.y) {
        why =
            fmt::format("bottom and top borders ({} + {}) are higher than the image ({})", v.y, v.w, size.y);
        return false;
    }
    border = v;
    return true;
}

}  // namespace

std::shared_ptr<Sprite> Sprite::Whole(std::shared_ptr<Texture> tex) {
    auto s = std::make_shared<Sprite>();
    // The size is read before the move below empties `tex`. A null texture leaves the default
    // rect.
    if (tex) s->rect = {0.0f, 0.0f, static_cast<float>(tex->width), static_cast<float>(tex->height)};
    s->texture = std::move(tex);
    return s;
}

bool LoadSpriteBorder(Sprite& sprite, const std::filesystem::path& jsonFile) {
    // Cleared first, so every failing path leaves no border, not even one the sprite had before.
    sprite.border = glm::vec4(0.0f);
    std::error_code ec;
    // Having no border file is normal and is not logged. The error_code overload reports a failed
    // lookup as false instead of throwing.
    if (!std::filesystem::exists(jsonFile, ec)) return false;
    std::string why;
    glm::vec4 border{0.0f};
    std::ifstream in(jsonFile, std::ios::binary);
    if (!in) {
        why = "cannot be read";
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad())
            why = "cannot be read";
        else if (ParseBorder(text.str(), sprite, border, why)) {
            sprite.border = border;
            return true;
        }
    }
    Log::Error("sprite border \"{}\": {}; the sprite is drawn without a border", jsonFile.string(), why);
    return false;
}

void RegisterSpriteLoader() {
    // The sprite loader below loads a Texture from the same path, so the texture loader is
    // registered along with it.
    RegisterTextureLoader();
    Resources::RegisterLoader<Sprite>(
        {".png"},
        [](const std::filesystem::path& file, const std::string& resourcePath) -> std::shared_ptr<Resource> {
            // Through the store, so the sprite and a texture view of the same path share one texture.
            auto tex = Resources::Load<Texture>(resourcePath);
            if (!tex) return nullptr;
            auto sprite = Sprite::Whole(std::move(tex));
            // The result is ignored because a sprite without a border is still usable. For
            // "button.png" the border file is "button.json" in the same folder.
            LoadSpriteBorder(*sprite, std::filesystem::path(file).replace_extension(".json"));
            return sprite;
        });
}

}  // namespace cattery
