// NSURL: an address text checked when it is made.
//
// URLWithString gives nil for nil or empty text and for text that is not a
// URL reference: characters outside those a URL may hold (blanks, control
// characters, non-ASCII, quotes, <>, \, ^, `, {|}), a '%' not followed by two
// hex digits, a second '#', brackets outside the host, a colon in the first
// segment of a reference without a scheme, a bad port. Relative references
// ("a/b", "?q") are URLs without a scheme.
#pragma once

#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class NSURL;
using NSURLRef = std::shared_ptr<NSURL>;

class NSURL : public NSObject {
public:
    static NSURLRef URLWithString(const NSString &text);
    // file://<path> for an absolute path; nil otherwise.
    static NSURLRef fileURLWithPath(const NSString &path);

    const char *className() const override { return "NSURL"; }

    NSString absoluteString() const { return text_; }
    // Nil when the URL has none. The scheme as written.
    NSString scheme() const { return scheme_; }
    // The host of the authority, without user, port or IPv6 brackets; nil
    // without an authority.
    NSString host() const { return host_; }
    // The port, or -1 when none is given.
    NSInteger port() const { return port_; }
    NSString path() const { return path_; }
    BOOL isFileURL() const;

    NSURL(NSString text, NSString scheme, NSString host, NSInteger port, NSString path)
        : text_(std::move(text)), scheme_(std::move(scheme)), host_(std::move(host)), port_(port),
          path_(std::move(path)) {}

private:
    NSString text_, scheme_, host_;
    NSInteger port_;
    NSString path_;
};
