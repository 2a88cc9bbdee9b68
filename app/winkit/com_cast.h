// Interface casts that an object is required to pass: a missing interface raises EIntfCastError.
#pragma once

#include "app/winkit/exception.h"
#include "baseclasses/com_ptr.h"

template <class U>
ComPtr<U> InterfaceCast(IUnknown* object, REFIID iid = __uuidof(U)) {
    ComPtr<U> result;
    if (!object || FAILED(object->QueryInterface(iid, result.AsVoidOut())) || !result) throw EIntfCastError();
    return result;
}

template <class U, class T>
ComPtr<U> InterfaceCast(const ComPtr<T>& object, REFIID iid = __uuidof(U)) {
    return InterfaceCast<U>(static_cast<IUnknown*>(object.Get()), iid);
}

// Whether object has the interface; the reference goes to out when given.
template <class U>
bool Supports(IUnknown* object, REFIID iid = __uuidof(U), ComPtr<U>* out = nullptr) {
    ComPtr<U> result;
    if (!object || FAILED(object->QueryInterface(iid, result.AsVoidOut())) || !result) return false;
    if (out) *out = std::move(result);
    return true;
}
