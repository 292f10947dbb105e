/*
 * Looks keys up in the main bundle's strings and reports the bundle's path; each falls back (the
 * key itself, or nil) when there is no main bundle.
 */
#include "mac/platform/NSBundle.h"
#include "mac/uikit/ZovMain.h"
#include "mac/uikit/ZovTools.h"

namespace zov {

NSString Localized(const NSString &key)
{
    auto bundle = NSBundle::mainBundle();
    if (!bundle) return key;
    return bundle->localizedStringForKeyValueTable(key, "", NSString());
}

} // namespace zov

NSString ZovTools::localize(const NSString &key)
{
    return zov::Localized(key);
}

NSString ZovTools::pwdWithAppName()
{
    auto bundle = NSBundle::mainBundle();
    return bundle ? bundle->bundlePath() : NSString();
}
