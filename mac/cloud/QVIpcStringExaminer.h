// QVIpcStringExaminer: judges each new text of an editor as a whole,
// keystroke by keystroke, and keeps the last text that passed, so that the
// page can put it back at once when a keystroke makes the text illegal.
//
// Rule sets: type 1, camera device names; type 0, none (every text fails).
#pragma once

#include <cstdint>
#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class QVIpcStringExaminer : public NSObject {
public:
    static constexpr std::int32_t kTypeNone = 0;
    static constexpr std::int32_t kTypeDeviceName = 1;
    // The longest legal camera device name, in UTF-16 units.
    static constexpr NSUInteger kDeviceNameMaxLength = 30;

    // init: type 0, last legal string empty, not complete.
    QVIpcStringExaminer();
    // initWithType: type 1 for 1, type 0 for every other value.
    explicit QVIpcStringExaminer(NSInteger type);
    static std::shared_ptr<QVIpcStringExaminer> initWithType(NSInteger type)
    {
        return std::make_shared<QVIpcStringExaminer>(type);
    }

    std::int32_t type() const { return type_; }

    // Type 1: YES when the text passes the rule; it then becomes the last
    // legal string and sets the complete flag. Type 0: NO, nothing stored.
    BOOL isNewStringLegal(const NSString &string);
    // Type 1: whether the last legal string is a complete value (not empty).
    BOOL isStringComplete() const;
    // Type 1: stored (with its complete flag) only when legal. Type 0: stored
    // as it is.
    void setLastLegalString(const NSString &string);
    NSString lastLegalString() const { return lastLegalString_; }

    // The camera device name rule over the text's UTF-16 units: at most 30
    // units; blank, ASCII letters, digits and . - _ ' @ only; no leading
    // blank; no two blanks in a row. A nil text counts as the empty one.
    static BOOL isLegalDeviceName(const NSString &string);

    const char *className() const override { return "QVIpcStringExaminer"; }

private:
    std::int32_t type_ = kTypeNone;
    NSString lastLegalString_ = NSString::string();
    BOOL isStringComplete_ = NO;
};
