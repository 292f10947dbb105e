// Small helpers for the views a page holds unretained (its outlets belong to
// the view tree): each does nothing when the view is gone.
#pragma once

#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

namespace qvoutlet {

template <class T>
void Show(const std::weak_ptr<T> &view, BOOL shown)
{
    if (auto v = view.lock()) v->setHidden(!shown);
}

template <class T>
void Enable(const std::weak_ptr<T> &control, BOOL enabled)
{
    if (auto c = control.lock()) c->setEnabled(enabled);
}

template <class T>
void SetText(const std::weak_ptr<T> &field, const NSString &text)
{
    if (auto f = field.lock()) f->setStringValue(text);
}

// The field's text; empty when the field is gone.
template <class T>
NSString TextOf(const std::weak_ptr<T> &field)
{
    auto f = field.lock();
    return f ? f->stringValue() : NSString::string();
}

} // namespace qvoutlet
