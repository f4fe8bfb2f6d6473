#include "platform/prefs/PrefsStore.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

#include "platform/prefs/PrefsWriter.h"

namespace cattery {
namespace {

const std::string kEmpty;

bool SameValue(const PrefValue& v, PrefKind kind, int32_t i, float f, std::string_view text) {
    if (v.kind != kind) return false;
    switch (kind) {
        case PrefKind::Int:
            return v.intValue == i;
        // Bitwise, so NaN equals itself and -0 differs from 0.
        case PrefKind::Float:
            return std::bit_cast<uint32_t>(v.floatValue) == std::bit_cast<uint32_t>(f);
        case PrefKind::Text:
            return v.text == text;
    }
    return false;
}

}  // namespace

const char* PrefKindName(PrefKind kind) {
    switch (kind) {
        case PrefKind::Int:
            return "int";
        case PrefKind::Float:
            return "float";
        case PrefKind::Text:
            return "text";
    }
    return "?";
}

PrefsStore::PrefsStore() = default;

PrefsStore::~PrefsStore() {
    EndFrame();
    writer_.reset();
    // Only once the last batch is on disk may another process take the save.
    if (lockFd_ >= 0) close(lockFd_);
}

std::unique_ptr<PrefsStore> PrefsStore::OpenMemory() {
    return std::unique_ptr<PrefsStore>(new PrefsStore());
}

std::filesystem::path PrefsStore::DefaultPath() {
    const std::filesystem::path tail = std::filesystem::path("cattery") / "save.db";
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path dir(xdg);
        if (dir.is_absolute()) return dir / tail;
    }
    std::filesystem::path home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return home / ".local" / "share" / tail;
}

bool PrefsStore::HasKey(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

const PrefValue* PrefsStore::Find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.value;
}

int32_t PrefsStore::GetInt(std::string_view key) const {
    const PrefValue* v = Find(key);
    return v && v->kind == PrefKind::Int ? v->intValue : 0;
}

float PrefsStore::GetFloat(std::string_view key) const {
    const PrefValue* v = Find(key);
    return v && v->kind == PrefKind::Float ? v->floatValue : 0.0f;
}

const std::string& PrefsStore::GetString(std::string_view key) const {
    const PrefValue* v = Find(key);
    return v && v->kind == PrefKind::Text ? v->text : kEmpty;
}

PrefsStore::Entry& PrefsStore::Slot(std::string_view key, bool& created) {
    auto it = entries_.find(key);
    created = it == entries_.end();
    if (created) it = entries_.emplace(std::string(key), Entry{}).first;
    return it->second;
}

void PrefsStore::Queue(std::string_view key, Entry& e) {
    prefs_detail::PrefsRecord* record;
    if (e.pendingFrame == frame_) {
        record = &batch_.records[e.pendingSlot];
    } else {
        e.pendingFrame = frame_;
        e.pendingSlot = batch_.count;
        record = &batch_.Append();
        record->key.assign(key);
    }
    prefs_detail::AssignValue(record->value, e.value);
}

void PrefsStore::SetInt(std::string_view key, int32_t value) {
    bool created;
    Entry& e = Slot(key, created);
    if (!created && SameValue(e.value, PrefKind::Int, value, 0, {})) return;
    e.value.kind = PrefKind::Int;
    e.value.intValue = value;
    Queue(key, e);
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    bool created;
    Entry& e = Slot(key, created);
    if (!created && SameValue(e.value, PrefKind::Float, 0, value, {})) return;
    e.value.kind = PrefKind::Float;
    e.value.floatValue = value;
    Queue(key, e);
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    bool created;
    Entry& e = Slot(key, created);
    if (!created && SameValue(e.value, PrefKind::Text, 0, 0, value)) return;
    e.value.kind = PrefKind::Text;
    e.value.text.assign(value);
    Queue(key, e);
}

void PrefsStore::Reset() {
    entries_.clear();
    // Earlier writes of this frame are moot: the batch deletes everything before its records.
    batch_.count = 0;
    batch_.reset = true;
}

uint64_t PrefsStore::EndFrame() {
    if (batch_.Empty()) return 0;
    const uint64_t seq = ++lastSeq_;
    batch_.seq = seq;
    // Entries' pending slots point into the batch being handed off.
    ++frame_;
    if (writer_) {
        writer_->Submit(batch_);
    } else {
        batch_.Clear();
        if (memoryListener_) memoryListener_(seq);
    }
    return seq;
}

bool PrefsStore::Flush() {
    EndFrame();
    return !writer_ || writer_->Flush(lastSeq_);
}

void PrefsStore::ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn) const {
    std::vector<EntryMap::const_pointer> sorted;
    sorted.reserve(entries_.size());
    for (const auto& kv : entries_)
        sorted.push_back(&kv);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (auto* kv : sorted)
        fn(kv->first, kv->second.value);
}

void PrefsStore::SetCommitListener(std::function<void(uint64_t)> listener) {
    if (writer_) {
        writer_->SetCommitListener(std::move(listener));
    } else {
        memoryListener_ = std::move(listener);
    }
}

}  // namespace cattery
