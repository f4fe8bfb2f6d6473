/*
 * Keeps typed key-value settings in a map in memory and gathers each frame's changes into one
 * batch. Setters change the map at once and queue only real changes, so reads see a new value
 * before it is saved. EndFrame closes the batch: it gives it a sequence number, writes it to the
 * optional journal, then hands it to the writer or, with no writer, just drops it and tells the
 * listener. Flush and the destructor both go through EndFrame, so changes still queued are not
 * left behind.
 */
#include "platform/prefs/PrefsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/Log.h"
#include "platform/prefs/PrefsWriter.h"

namespace cattery {
namespace {

const std::string kEmpty;

bool SameValue(const PrefValue& v, PrefKind kind, int32_t i, float f, std::string_view text) {
    // Kind is compared first, so the int 0 and the float 0 count as different values and going
    // from one to the other is queued.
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

// A JSON string: quotes, backslashes and control characters escaped, other bytes as they are.
void AppendJsonText(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            fmt::format_to(std::back_inserter(out), "\\u{:04x}", u);
        } else {
            out += c;
        }
    }
    out += '"';
}

// As the dump writes it: the shortest text that reads back (through a double) as this float.
void AppendJsonFloat(std::string& out, float f) {
    if (std::isnan(f)) {
        // JSON has no literal for NaN or the infinities, so they go out as strings.
        out += "\"NaN\"";
    } else if (std::isinf(f)) {
        out += f > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
        char text[32];
        const auto r = fmt::format_to_n(text, sizeof text - 1, "{}", f);
        *r.out = '\0';
        // The shortest text for a float can, once parsed as a double and narrowed, land on a
        // neighbouring float. This tries that route; if it misses, the value is printed as a
        // double, which is longer but exact. Signs are compared apart because -0 == 0.
        const double d = std::strtod(text, nullptr);
        if (static_cast<float>(d) == f && std::signbit(d) == std::signbit(f)) {
            out.append(text, r.out);
            // A whole number stays a float: "-0" would read back as the integer 0.
            if (std::string_view(text).find_first_of(".e") == std::string_view::npos) out += ".0";
        } else {
            fmt::format_to(std::back_inserter(out), "{}", static_cast<double>(f));
        }
    }
}

}  // namespace

// These names are written to the journal as each value's "kind", so changing one changes the
// journal's format.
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

std::string DescribePrefValue(const PrefValue& v) {
    switch (v.kind) {
        case PrefKind::Int:
            return fmt::format("the int {}", v.intValue);
        case PrefKind::Float:
            return fmt::format("the float {}", v.floatValue);
        case PrefKind::Text:
            break;
    }
    constexpr size_t kShown = 40;
    return fmt::format("the text \"{}{}\"", v.text.substr(0, kShown), v.text.size() > kShown ? "..." : "");
}

PrefsStore::PrefsStore() = default;

PrefsStore::~PrefsStore() {
    // Queues the open frame's changes before the writer goes, and may still write a journal line,
    // so the journal is closed last.
    EndFrame();
    writer_.reset();
    // Only once the last batch is on disk may another process take the save.
    if (lockFd_ >= 0) close(lockFd_);
    if (journalFd_ >= 0) close(journalFd_);
}

std::unique_ptr<PrefsStore> PrefsStore::OpenMemory() {
    return std::unique_ptr<PrefsStore>(new PrefsStore());
}

std::filesystem::path PrefsStore::DefaultPath() {
    const std::filesystem::path tail = std::filesystem::path("cattery") / "save.db";
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path dir(xdg);
        // A relative XDG_DATA_HOME is ignored in favour of the home directory. With /data the
        // result is /data/cattery/save.db; with HOME=/home/u it is
        // /home/u/.local/share/cattery/save.db.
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

// Gives 0 both for a missing key and for one holding another kind; nothing is converted. HasKey or
// Find tells these cases from a stored 0.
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
    // The fallback is a namespace-level string because a reference is returned; a temporary would
    // dangle.
    return v && v->kind == PrefKind::Text ? v->text : kEmpty;
}

// Finds or creates the entry for a key. Setters need created because a new entry's default value
// may equal the one being set, and that first write must still be queued.
PrefsStore::Entry& PrefsStore::Slot(std::string_view key, bool& created) {
    auto it = entries_.find(key);
    created = it == entries_.end();
    if (created) it = entries_.emplace(std::string(key), Entry{}).first;
    return it->second;
}

// Keeps one record per key and frame. Setting a key to 2 and then to 3 in one frame overwrites the
// same record, so only 3 is sent, at the position of the first write.
void PrefsStore::Queue(std::string_view key, Entry& e) {
    prefs_detail::PrefsRecord* record;
    if (e.pendingFrame == frame_) {
        record = &batch_.records[e.pendingSlot];
    } else {
        e.pendingFrame = frame_;
        // Read before Append, while count is still the index the new record will get.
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
    // This also drops the entries' pending slots, so none can point into the batch emptied below.
    entries_.clear();
    // Earlier writes of this frame are moot: the batch deletes everything before its records.
    batch_.count = 0;
    batch_.reset = true;
}

uint64_t PrefsStore::EndFrame() {
    // Earlier frames' writes reach the disk before this frame's line and batch go out.
    if (writer_) writer_->EndingFrame(lastSeq_);
    if (batch_.Empty()) {
        // A frame without changes still gets a journal line, with seq 0, but uses up no sequence
        // number.
        if (journalFd_ >= 0) WriteJournalLine(0);
        return 0;
    }
    const uint64_t seq = ++lastSeq_;
    batch_.seq = seq;
    if (journalFd_ >= 0) WriteJournalLine(seq);
    // Entries' pending slots point into the batch being handed off.
    ++frame_;
    if (writer_) {
        writer_->Submit(batch_);
    } else {
        batch_.Clear();
        // The frame is already advanced and the batch cleared, so a listener that sets values
        // queues them for the next frame.
        if (memoryListener_) memoryListener_(seq);
    }
    return seq;
}

bool PrefsStore::OpenJournal(const std::filesystem::path& path) {
    // The new file is opened before the old one is closed, so on failure the current journal
    // carries on.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("cannot open the journal {}: {}", path.string(), std::strerror(errno));
        return false;
    }
    if (journalFd_ >= 0) close(journalFd_);
    journalFd_ = fd;
    journalPath_ = path;
    journalLines_ = 0;
    journalFailed_ = false;
    return true;
}

// Appends the current batch as one line of JSON. Setting coins to 5 in the first frame gives
// {"n":0,"seq":1,"set":{"coins":{"kind":"int","value":5}}}. n counts lines, so it also rises on
// frames where seq is 0.
void PrefsStore::WriteJournalLine(uint64_t seq) {
    std::string& line = journalLine_;
    line.clear();
    fmt::format_to(std::back_inserter(line), "{{\"n\":{},\"seq\":{}", journalLines_++, seq);
    if (batch_.reset) line += ",\"reset\":true";
    line += ",\"set\":{";
    for (uint32_t i = 0; i < batch_.count; ++i) {
        const prefs_detail::PrefsRecord& r = batch_.records[i];
        if (i > 0) line += ',';
        AppendJsonText(line, r.key);
        line += ":{\"kind\":\"";
        line += PrefKindName(r.value.kind);
        line += "\",\"value\":";
        switch (r.value.kind) {
            case PrefKind::Int:
                fmt::format_to(std::back_inserter(line), "{}", r.value.intValue);
                break;
            case PrefKind::Float:
                AppendJsonFloat(line, r.value.floatValue);
                break;
            case PrefKind::Text:
                AppendJsonText(line, r.value.text);
                break;
        }
        line += '}';
    }
    line += "}}\n";
    // One write a line, so the line is out before the batch can reach the disk.
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(journalFd_, line.data() + done, line.size() - done);
        if (n > 0) {
            // A write may take only part of the line; the loop goes on from the first unwritten
            // byte.
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            Log::Error("could not write the journal {}: {}; it stops here", journalPath_.string(),
                       n < 0 ? std::strerror(errno) : "nothing written");
            close(journalFd_);
            // EndFrame tests this descriptor, so journaling stops while saving continues, until
            // OpenJournal succeeds again.
            journalFd_ = -1;
            journalFailed_ = true;
            return;
        }
    }
}

bool PrefsStore::Flush() {
    EndFrame();
    // Waits on lastSeq_ rather than EndFrame's result, which is 0 for an empty frame even when
    // earlier batches are still on their way.
    return !writer_ || writer_->Flush(lastSeq_);
}

// Visits entries in byte order of their keys, so "Z" comes before "a". Pointers are sorted instead
// of copies, so fn must not call Reset, which would destroy the entries still to be visited.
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
