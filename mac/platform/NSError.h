// NSError: a failure's domain, code and description. Calls that report one
// take an NSErrorRef * that may be null.
#pragma once

#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class NSError;
using NSErrorRef = std::shared_ptr<NSError>;

inline constexpr const char *NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char *NSPOSIXErrorDomain = "NSPOSIXErrorDomain";

// The file error codes the file manager reports.
enum : NSInteger {
    NSFileNoSuchFileError = 4,
    NSFileReadUnknownError = 256,
    NSFileReadNoSuchFileError = 260,
    NSFileWriteUnknownError = 512,
    NSFileWriteNoPermissionError = 513,
    NSFileWriteFileExistsError = 516,
    NSFileWriteOutOfSpaceError = 640,
};

class NSError : public NSObject {
public:
    NSError(NSString domain, NSInteger code, NSString description, int posixCode = 0)
        : domain_(std::move(domain)), code_(code), description_(std::move(description)), posix_(posixCode) {}
    static NSErrorRef errorWithDomainCode(const NSString &domain, NSInteger code, const NSString &description,
                                          int posixCode = 0) {
        return std::make_shared<NSError>(domain, code, description, posixCode);
    }

    const char *className() const override { return "NSError"; }
    NSString domain() const { return domain_; }
    NSInteger code() const { return code_; }
    NSString localizedDescription() const { return description_; }
    // The errno behind it (the underlying POSIX error), 0 when none.
    int posixCode() const { return posix_; }

private:
    NSString domain_;
    NSInteger code_;
    NSString description_;
    int posix_;
};
