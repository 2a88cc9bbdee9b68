// Pins, monikers and classes of the filters a capture chain goes through: the helpers shared by the
// chain's source files.
#pragma once

#include <vector>

#include "baseclasses/streams.h"

// The class identifiers of the filters inserted on the way from one device output to an input. The
// search through registered filters stops at this depth and never inserts a class twice on one way, so
// a filter that accepts its own output cannot recurse without end.
struct ChainPath {
  static constexpr size_t kMaxFilters = 8;
  std::vector<CLSID> filters;

  bool Contains(REFCLSID clsid) const;
  bool Full() const { return filters.size() >= kMaxFilters; }
};

// Owns one media type handed out by an enumerator or a pin.
class MediaTypePtr {
 public:
  MediaTypePtr() = default;
  explicit MediaTypePtr(AM_MEDIA_TYPE* type) : m_type(type) {}
  ~MediaTypePtr() { DeleteMediaType(m_type); }
  MediaTypePtr(const MediaTypePtr&) = delete;
  MediaTypePtr& operator=(const MediaTypePtr&) = delete;
  AM_MEDIA_TYPE* Get() const { return m_type; }
  AM_MEDIA_TYPE* operator->() const { return m_type; }
  AM_MEDIA_TYPE** ReleaseAndGetAddressOf() {
    DeleteMediaType(m_type);
    m_type = nullptr;
    return &m_type;
  }

 private:
  AM_MEDIA_TYPE* m_type = nullptr;
};

// The filter's pins in enumeration order, of one direction, leaving out names that begin with '~'.
std::vector<ComPtr<IPin>> VisiblePins(IBaseFilter* filter, PIN_DIRECTION direction);
// All pins of the filter in enumeration order.
std::vector<ComPtr<IPin>> AllPins(IBaseFilter* filter);
ComPtr<IBaseFilter> OwnerOf(IPin* pin);
// The "FriendlyName" of a moniker's property bag, at most chars - 1 characters; false when unreadable.
bool ReadFriendlyName(IMoniker* moniker, wchar_t* name, size_t chars);
// The "CLSID" of a moniker's property bag, or CLSID_NULL.
CLSID ReadMonikerClass(IMoniker* moniker);
CLSID ClassOf(IBaseFilter* filter);
