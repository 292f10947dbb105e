// NSDictionary of texts: an ordered map, compared by the texts' units.
#pragma once

#include <map>

#include "mac/platform/NSString.h"

template <class K, class V>
using NSDictionary = std::map<K, V>;
template <class K, class V>
using NSMutableDictionary = std::map<K, V>;

// The value for a key, or nil.
inline NSString objectForKey(const NSDictionary<NSString, NSString> &dict, const NSString &key)
{
    auto it = dict.find(key);
    return it == dict.end() ? NSString() : it->second;
}
