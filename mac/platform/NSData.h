// NSData: immutable, nullable bytes. A default-constructed NSData is nil;
// copies share the bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "mac/platform/objc.h"

// Holds bytes behind a shared pointer to a const vector, so a copy of an NSData shares one buffer
// that nothing can change, and a null pointer is the nil state. Empty data is not nil: data()
// gives a non-nil value with an empty vector, and dataWithBytesLength gives the same when it gets
// a null pointer or a zero length.
class NSData {
public:
    NSData() = default;
    NSData(std::nullptr_t) {}
    static NSData data() { return NSData(std::vector<std::uint8_t>()); }
    static NSData dataWithBytesLength(const void *bytes, NSUInteger length);
    explicit NSData(std::vector<std::uint8_t> bytes)
        : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)))
    {
    }

    bool isNil() const { return !bytes_; }
    explicit operator bool() const { return static_cast<bool>(bytes_); }
    // nullptr for nil data and for data of no bytes.
    const std::uint8_t *bytes() const { return bytes_ && !bytes_->empty() ? bytes_->data() : nullptr; }
    NSUInteger length() const { return bytes_ ? bytes_->size() : 0; }
    std::string_view view() const
    {
        return bytes_ ? std::string_view(reinterpret_cast<const char *>(bytes_->data()), bytes_->size())
                      : std::string_view();
    }
    BOOL isEqualToData(const NSData &other) const
    {
        // Two nil values compare unequal, and nil never equals empty data; only two non-nil
        // buffers with the same bytes are equal.
        return bytes_ && other.bytes_ && *bytes_ == *other.bytes_;
    }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

inline NSData NSData::dataWithBytesLength(const void *bytes, NSUInteger length)
{
    if (!bytes || length == 0) return data();
    auto *p = static_cast<const std::uint8_t *>(bytes);
    return NSData(std::vector<std::uint8_t>(p, p + length));
}
