// Resource packs, global memory blocks and streams over them.
#include "windows/platform/resources.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "windows/platform/objidl.h"
#include "windows/platform/ui_internal.h"
#include "windows/platform/winbase.h"

namespace {

// One resource of a registered pack. data points into the pack's own bytes and is never a copy.
struct Entry {
    std::string type;
    std::uint32_t id;
    const std::uint8_t *data;
    std::uint32_t size;
};

// Guards the pack table, g_found, g_strings and g_blocks. The exported functions and the stream's
// Read, Write and Room take it before touching them.
std::mutex g_lock;
// Packs register from static initialisers: made on first use.
std::map<HMODULE, std::vector<Entry>> &Packs() {
    static std::map<HMODULE, std::vector<Entry>> packs;
    return packs;
}
std::map<std::uintptr_t, Entry> g_found;  // HRSRC and HGLOBAL of resources: the same id
// Resource handles count up from here by one for each successful FindResourceW. g_found keeps
// every entry it is given, because FreeResource removes nothing.
std::uintptr_t g_nextFound = 0x10;
std::map<std::pair<HMODULE, UINT>, std::wstring> g_strings;  // for LoadStringW with max 0

// The handle that GetModuleHandleW(nullptr) returns. FindResourceW and LoadStringW use it when
// given a null module, so the program's pack must be registered under it.
const HMODULE kProgram = reinterpret_cast<HMODULE>(0x400000);

// Reads n bytes as a little-endian number, with the last byte most significant. For example, the
// bytes 0x34 0x12 with n = 2 give 0x1234.
std::uint32_t Le(const std::uint8_t *p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Resource names: integer ids, "#123", or a text (not used by the packs).
bool IdOf(LPCWSTR name, std::uint32_t &id) {
    if (IS_INTRESOURCE(name)) {
        // An integer id made by MAKEINTRESOURCEW travels in the pointer value itself.
        id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(name));
        return true;
    }
    if (name && name[0] == L'#') {
        wchar_t *end = nullptr;
        unsigned long v = std::wcstoul(name + 1, &end, 10);
        // The whole rest of the text must be decimal digits, and the value must fit in 16 bits.
        // "#12a" or "#70000" are rejected.
        if (end && *end == 0 && v <= 0xffff) {
            id = static_cast<std::uint32_t>(v);
            return true;
        }
    }
    // Text names have no lookup, so FindResourceW returns null for them.
    return false;
}

// Linear scan of the module's entries; the first entry matching both id and type wins. The type
// comparison is case-sensitive, and the caller must already hold g_lock.
const Entry *Lookup(HMODULE module, const std::string &type, std::uint32_t id) {
    auto it = Packs().find(module);
    if (it == Packs().end()) return nullptr;
    for (const Entry &e : it->second)
        if (e.id == id && e.type == type) return &e;
    return nullptr;
}

// A global memory block. bytes owns the memory, locks counts GlobalLock calls not yet matched by
// GlobalUnlock, and flags is kept so the stream can check GMEM_MOVEABLE before growing the block.
struct Block {
    std::vector<std::uint8_t> bytes;
    int locks = 0;
    UINT flags = 0;
};
std::map<std::uintptr_t, Block> g_blocks;
// Block handles start here and step by 4. The counter only grows, so a freed handle is never
// handed out again.
std::uintptr_t g_nextBlock = 0x80000;

} // namespace

namespace corvex::win {

// Every length is checked against the bytes that remain before it is used. pos never passes
// pack.size(), so the subtractions cannot wrap. A failure returns before the lock, leaving any
// earlier pack for the module in place.
bool RegisterResourcePack(HMODULE module, std::span<const std::uint8_t> pack) {
    std::vector<Entry> entries;
    if (pack.size() < 12 || std::memcmp(pack.data(), "CVXRES1\0", 8) != 0) return false;
    // For example, a 12-byte pack holding only the magic text and a count of 0 registers an empty
    // list.
    std::uint32_t count = Le(pack.data() + 8, 4);
    std::size_t pos = 12;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pack.size() - pos < 2) return false;
        std::size_t tlen = Le(pack.data() + pos, 2);
        pos += 2;
        if (pack.size() - pos < tlen + 8) return false;
        Entry e;
        e.type.assign(reinterpret_cast<const char *>(pack.data() + pos), tlen);
        pos += tlen;
        e.id = Le(pack.data() + pos, 4);
        e.size = Le(pack.data() + pos + 4, 4);
        pos += 8;
        if (pack.size() - pos < e.size) return false;
        e.data = pack.data() + pos;
        pos += e.size;
        entries.push_back(std::move(e));
    }
    std::lock_guard lock(g_lock);
    // Replaces the module's whole list. Entries already copied into g_found keep their own values.
    Packs()[module] = std::move(entries);
    return true;
}

} // namespace corvex::win

// Any non-null module name gives null. Only the program itself can be named.
HMODULE GetModuleHandleW(LPCWSTR name) { return name ? nullptr : kProgram; }

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    // Resources are found only by type text plus an id; a null type or a text name returns null
    // before any lookup.
    if (!module) module = kProgram;
    std::uint32_t id = 0;
    if (!type || !IdOf(name, id)) return nullptr;
    std::string t = corvex::win::ui::Utf8(type);
    std::lock_guard lock(g_lock);
    const Entry *e = Lookup(module, t, id);
    if (!e) return nullptr;
    // Each successful call yields a fresh handle, even for a resource found before.
    std::uintptr_t h = g_nextFound++;
    g_found[h] = *e;
    return reinterpret_cast<HRSRC>(h);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    std::lock_guard lock(g_lock);
    // The HRSRC doubles as the HGLOBAL, so LockResource and SizeofResource can take either value.
    return g_found.count(reinterpret_cast<std::uintptr_t>(resource)) ? reinterpret_cast<HGLOBAL>(resource) : nullptr;
}

LPVOID LockResource(HGLOBAL data) {
    std::lock_guard lock(g_lock);
    auto it = g_found.find(reinterpret_cast<std::uintptr_t>(data));
    // Returns a pointer into the registered pack, not a copy; an unknown handle gives null.
    return it == g_found.end() ? nullptr : const_cast<std::uint8_t *>(it->second.data);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    std::lock_guard lock(g_lock);
    auto it = g_found.find(reinterpret_cast<std::uintptr_t>(resource));
    return it == g_found.end() ? 0 : it->second.size;
}

// Nothing is released, since resource data belongs to the pack.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int max) {
    if (!instance) instance = kProgram;
    std::wstring text;
    {
        std::lock_guard lock(g_lock);
        // A string-table id is looked up as a "STRING" resource with that id.
        const Entry *e = Lookup(instance, "STRING", id);
        if (!e) {
            // A missing string still leaves a terminated, empty buffer when there is room.
            if (buffer && max > 0) buffer[0] = L'\0';
            return 0;
        }
        text = corvex::win::ui::Wide(std::string_view(reinterpret_cast<const char *>(e->data), e->size));
        if (max == 0 && buffer) {
            // max 0 stores the text in g_strings keyed by (instance, id). The pointer written into
            // *buffer points at that kept copy, and the full length is returned.
            auto &kept = g_strings[{instance, id}];
            kept = text;
            *reinterpret_cast<const wchar_t **>(buffer) = kept.c_str();
            return static_cast<int>(kept.size());
        }
    }
    // The lock is released before copying, since text is a local copy.
    if (!buffer || max <= 0) return 0;
    // For example, the text "Hello" with max 3 copies "He", terminates it and returns 2.
    int n = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(max - 1)));
    std::wmemcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = L'\0';
    return n;
}

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    std::lock_guard lock(g_lock);
    std::uintptr_t h = g_nextBlock;
    g_nextBlock += 4;
    // The block is zero-filled. A size of 0 is allowed, and the call never returns null.
    g_blocks[h].bytes.assign(bytes, 0);
    g_blocks[h].flags = flags;
    return reinterpret_cast<HGLOBAL>(h);
}

LPVOID GlobalLock(HGLOBAL memory) {
    std::lock_guard lock(g_lock);
    auto it = g_blocks.find(reinterpret_cast<std::uintptr_t>(memory));
    if (it == g_blocks.end()) return nullptr;
    ++it->second.locks;
    // A zero-size block still yields a non-null pointer, so callers can tell a live block from an
    // unknown handle. CreateStreamOnHGlobal depends on this.
    static std::uint8_t empty;
    return it->second.bytes.empty() ? &empty : it->second.bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
    std::lock_guard lock(g_lock);
    auto it = g_blocks.find(reinterpret_cast<std::uintptr_t>(memory));
    if (it == g_blocks.end() || it->second.locks == 0) return FALSE;
    // Returns TRUE while the block stays locked, and FALSE once the count reaches zero. An unknown
    // or unlocked block also gives FALSE.
    return --it->second.locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    std::lock_guard lock(g_lock);
    // null on success; an unknown handle is returned unchanged.
    return g_blocks.erase(reinterpret_cast<std::uintptr_t>(memory)) ? nullptr : memory;
}

std::size_t GlobalSize(HGLOBAL memory) {
    std::lock_guard lock(g_lock);
    auto it = g_blocks.find(reinterpret_cast<std::uintptr_t>(memory));
    return it == g_blocks.end() ? 0 : it->second.bytes.size();
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    char path[PATH_MAX];
    if (!::getcwd(path, sizeof path)) return 0;
    std::wstring wide = corvex::win::ui::Wide(path);
    // When the buffer is null or too small, returns the size needed including the terminator. For
    // example, "/home" with size 5 returns 6, and with size 6 it copies and returns 5.
    if (!buffer || size <= wide.size()) return static_cast<DWORD>(wide.size() + 1);
    std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
    return static_cast<DWORD>(wide.size());
}

namespace {

// pos_ is this stream's own offset. Each method looks up the block in g_blocks again, so growth
// made through another path is seen at once.
class HGlobalStream final : public IStream {
public:
    HGlobalStream(HGLOBAL memory, bool own) : memory_(memory), own_(own) {}
    ULONG AddRef() override { return ++refs_; }
    // On the last release the stream frees its block if it was created with deleteOnRelease, then
    // deletes itself.
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0) {
            if (own_) GlobalFree(memory_);
            delete this;
        }
        return n;
    }
    HRESULT Read(void *buffer, ULONG bytes, ULONG *read) override {
        std::lock_guard lock(g_lock);
        auto &b = g_blocks[reinterpret_cast<std::uintptr_t>(memory_)].bytes;
        // A position at or past the end reads 0 bytes.
        std::size_t n = pos_ < b.size() ? std::min<std::size_t>(bytes, b.size() - pos_) : 0;
        if (n) std::memcpy(buffer, b.data() + pos_, n);
        pos_ += n;
        if (read) *read = static_cast<ULONG>(n);
        // A short read, including one at the end, gives S_FALSE with *read set to the count
        // actually copied.
        return n == bytes ? S_OK : S_FALSE;
    }
    HRESULT Write(const void *buffer, ULONG bytes, ULONG *written) override {
        std::lock_guard lock(g_lock);
        Block &block = g_blocks[reinterpret_cast<std::uintptr_t>(memory_)];
        auto &b = block.bytes;
        if (b.size() < pos_ + bytes) {
            // A fixed block does not move: its holder may have it locked.
            if (!(block.flags & GMEM_MOVEABLE)) {
                if (written) *written = 0;
                return STG_E_MEDIUMFULL;
            }
            // Growing value-initialises the new bytes, so a gap left by seeking past the end reads
            // back as zeros.
            b.resize(pos_ + bytes);
        }
        if (bytes) std::memcpy(b.data() + pos_, buffer, bytes);
        pos_ += bytes;
        if (written) *written = bytes;
        return S_OK;
    }
    // The next `bytes` of the block, to be written in place (the position
    // moves past them); null when a fixed block is too small.
    std::uint8_t *Room(std::size_t bytes) {
        std::lock_guard lock(g_lock);
        Block &block = g_blocks[reinterpret_cast<std::uintptr_t>(memory_)];
        if (block.bytes.size() < pos_ + bytes) {
            if (!(block.flags & GMEM_MOVEABLE)) return nullptr;
            block.bytes.resize(pos_ + bytes);
        }
        // The pointer stays valid only until the block is resized or freed, for example by a later
        // Write or Room on the same block.
        std::uint8_t *room = block.bytes.data() + pos_;
        pos_ += bytes;
        return room;
    }
    // Any origin other than SET or CUR counts as END. There is no upper bound, and a later Read
    // past the end returns 0 bytes.
    HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t *position) override {
        std::int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? static_cast<std::int64_t>(pos_)
                                                                                      : static_cast<std::int64_t>(GlobalSize(memory_));
        // A position before the start is refused, and pos_ stays where it was.
        if (base + move < 0) return E_INVALIDARG;
        pos_ = static_cast<std::size_t>(base + move);
        if (position) *position = pos_;
        return S_OK;
    }
    HRESULT Size(std::uint64_t *size) override {
        if (!size) return E_POINTER;
        *size = GlobalSize(memory_);
        return S_OK;
    }

private:
    ~HGlobalStream() override = default;
    HGLOBAL memory_;
    bool own_;
    ULONG refs_ = 1;
    std::size_t pos_ = 0;
};

} // namespace

namespace corvex::win::ui {

std::uint8_t *StreamRoom(IStream *stream, std::size_t bytes) {
    // Only streams made by CreateStreamOnHGlobal support in-place writing; any other stream gives
    // null.
    auto *s = dynamic_cast<HGlobalStream *>(stream);
    return s ? s->Room(bytes) : nullptr;
}

} // namespace corvex::win::ui

// For a given block, a zero size alone cannot tell an empty block from an unknown handle. The
// GlobalLock probe settles that, and the lock is undone at once. A non-zero GlobalSize already
// shows the block exists.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM *stream) {
    if (!stream) return E_POINTER;
    // The new block is moveable, so writes can grow it.
    if (!memory) memory = GlobalAlloc(GMEM_MOVEABLE, 0);
    else if (!GlobalSize(memory) && !GlobalLock(memory)) return E_INVALIDARG;
    else if (!GlobalSize(memory)) GlobalUnlock(memory);
    *stream = new HGlobalStream(memory, deleteOnRelease != FALSE);
    return S_OK;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // Unlike FindResourceW, a null instance is not taken to mean the program; it returns null.
    if (!instance) return nullptr;
    HRSRC res = FindResourceW(instance, name, L"ICON");
    if (!res) return nullptr;
    const auto *data = static_cast<const std::uint8_t *>(LockResource(LoadResource(instance, res)));
    std::span<const std::uint8_t> bytes(data, SizeofResource(instance, res));
    // The "ICON" resource bytes are decoded as an ordinary image; failure to decode gives null.
    corvex::gfx::Surface s = corvex::gfx::DecodeImage(bytes);
    if (!s.Valid()) return nullptr;
    return corvex::win::ui::IconFromSurface(std::move(s));
}

BOOL DestroyIcon(HICON icon) { return DeleteObject(icon); }

// Writes the layout that RegisterResourcePack reads. le keeps only the low n bytes of each value,
// so a type longer than 65535 bytes or data over 4 GiB would not round-trip.
std::vector<std::uint8_t> corvex::win::BuildResourcePack(const std::vector<ResourcePackEntry> &entries) {
    std::vector<std::uint8_t> out = {'C', 'V', 'X', 'R', 'E', 'S', '1', 0};
    auto le = [&](std::size_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    le(entries.size(), 4);
    for (const ResourcePackEntry &e : entries) {
        le(e.type.size(), 2);
        out.insert(out.end(), e.type.begin(), e.type.end());
        le(e.id, 4);
        le(e.bytes.size(), 4);
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    return out;
}
