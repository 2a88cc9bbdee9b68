/*
 * Creates the chosen encoder filter and moves its settings between the filter, this object and the
 * registry. SelectEncoder makes the instance and, for a new choice, fills the object through
 * ReadState; WriteState puts the held settings into an instance, and Load and Save exchange them
 * with the registry. A Video for Windows encoder keeps its state as a driver block, other filters
 * as the stream they persist themselves to, and the quality is held apart from both. To restore a
 * recording's encoder, call Load, then SelectEncoder, then WriteState on the result.
 */
#include "app/ui/encoder_filter.h"

#include <vfw.h>

#include "app/toolkit/debug_log.h"
#include "app/winkit/registry.h"

namespace {

constexpr UINT kGetState = 0x5000;  // ICM_GETSTATE
constexpr UINT kSetState = 0x5001;  // ICM_SETSTATE
constexpr long kCanQuality = 1;     // CompressionCaps_CanQuality

// A stream over a movable memory block that the stream frees.
ComPtr<IStream> StreamOnNewBlock(size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return {};
    ComPtr<IStream> stream;
    // TRUE passes the block to the stream, so it is freed by hand only when no stream was made.
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, stream.ReleaseAndGetAddressOf())) || !stream) {
        GlobalFree(block);
        return {};
    }
    return stream;
}

std::vector<uint8_t> ReadBlock(TRegistry& registry, const wchar_t* name) {
    std::vector<uint8_t> block;
    const int size = registry.GetDataSize(name);
    if (size > 0) {
        block.resize(size);
        registry.ReadBinaryData(name, block.data(), size);
    }
    return block;
}

// An empty block deletes the value; otherwise the state of an earlier encoder would be loaded for
// the one saved now.
void WriteOrDelete(TRegistry& registry, const wchar_t* name, const std::vector<uint8_t>& block) {
    if (!block.empty())
        registry.WriteBinaryData(name, block.data(), static_cast<int>(block.size()));
    else
        registry.DeleteValue(name);
}

}  // namespace

std::wstring EncoderKindText(const std::wstring& id) {
    if (id.empty()) return L"None";
    return id[0] == L'@' ? L"Video for Windows" : L"DirectShow";
}

// On success the caller owns the reference in out. The search ends with false at the first answer
// other than S_OK, which is also how the enumerator reports its end.
bool FindPinInterface(IBaseFilter* filter, REFIID iid, void** out) {
    *out = nullptr;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) return false;
    for (;;) {
        ComPtr<IPin> pin;
        if (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) != S_OK || !pin) return false;
        if (SUCCEEDED(pin->QueryInterface(iid, out)) && *out) return true;
    }
}

// With freeFilter false the choice of encoder survives and just its settings go, which ReadState
// and Load need before they fill them anew.
void TDSEncoder::Clear(bool freeFilter) {
    HasQuality = false;
    Quality = 0;
    VfWState.clear();
    DSState.clear();
    if (freeFilter) Filter.reset();
}

// If Load brought in encoder A, selecting A leaves changed false, so the loaded quality and state
// stay ready for WriteState. Selecting B clears them, copies B's descriptor and reads B's own
// values. Null clears everything, the descriptor included. The held settings are not put into the
// instance here.
ComPtr<IBaseFilter> TDSEncoder::SelectEncoder(const TDSFilter* data) {
    ComPtr<IBaseFilter> instance;
    if (!data) {
        Clear(true);
        return instance;
    }
    bool changed = false;
    if (Filter && Filter->Id != data->Id) {
        Clear(true);
        changed = true;
    }
    if (!Filter) {
        Filter = TDSFilter::CreateCopy(*data);
        changed = true;
    }
    // A descriptor with an empty id yields no instance but stays in Filter, so Save still records
    // the choice.
    if (!Filter->Id.empty()) {
        DebugOut(L"Loading " + Filter->Name + L"...");
        instance = Filter->CreateInstance();
    }
    if (changed && instance) ReadState(instance.Get());
    return instance;
}

void TDSEncoder::ReadState(IBaseFilter* filter) {
    Clear(false);
    ComPtr<IAMVideoCompression> compression;
    if (FindPinInterface(filter, IID_IAMVideoCompression, compression.AsVoidOut())) {
        long capabilities = 0;
        double defaultQuality = 0;
        if (compression->GetInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &defaultQuality, &capabilities) ==
            S_OK) {
            // The quality is asked for only when the encoder says it can set one; otherwise it
            // stays at the 0 that Clear left. A reported -1 with a default of 0.85 ends as 0.85.
            // The negated comparison below also catches a value that is not a number.
            HasQuality = (capabilities & kCanQuality) && compression->get_Quality(&Quality) == S_OK;
            // A quality the encoder reports as negative is "unknown": its default stands in.
            if (!(Quality >= 0)) Quality = defaultQuality;
        }
    }
    ComPtr<IAMVfwCompressDialogs> dialogs;
    if (SUCCEEDED(filter->QueryInterface(IID_IAMVfwCompressDialogs, dialogs.AsVoidOut())) && dialogs) {
        // The state is fetched in two calls: without a buffer the driver answers with the size,
        // then it fills a buffer of that size.
        const LRESULT size = dialogs->SendDriverMessage(kGetState, 0, 0);
        if (size > 0) {
            std::vector<uint8_t> block(size, 0);
            const LRESULT result = dialogs->SendDriverMessage(kGetState, reinterpret_cast<LONG_PTR>(block.data()), size);
            // Both 0 and the full size count as success; after another answer the block is dropped
            // and the state stays empty.
            if (result == 0 || result == size) VfWState = std::move(block);
        }
        // An encoder with the driver dialogs stops here even without a state, so ReadState fills
        // at most one of VfWState and DSState.
        return;
    }
    ComPtr<IPersistStream> persist;
    if (FAILED(filter->QueryInterface(IID_IPersistStream, persist.AsVoidOut())) || !persist) return;
    ComPtr<IStream> stream = StreamOnNewBlock(0);
    if (!stream || FAILED(persist->Save(stream.Get(), FALSE))) return;
    STATSTG stat = {};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return;
    // Save leaves the stream position behind the data. Without going back to the start the read
    // below would find nothing.
    LARGE_INTEGER start = {};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) || stat.cbSize.QuadPart == 0) return;
    std::vector<uint8_t> block(static_cast<size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    // A short read is thrown away whole: half a state must not reach the filter later.
    if (SUCCEEDED(stream->Read(block.data(), static_cast<ULONG>(block.size()), &read)) && read == block.size())
        DSState = std::move(block);
}

// The three parts are independent, and a part that is not held or that the filter does not support
// is skipped. The quality capability is asked for again, since the held value may come from the
// registry and not from this instance.
void TDSEncoder::WriteState(IBaseFilter* filter) {
    ComPtr<IAMVideoCompression> compression;
    if (HasQuality && FindPinInterface(filter, IID_IAMVideoCompression, compression.AsVoidOut())) {
        long capabilities = 0;
        if (compression->GetInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &capabilities) == S_OK &&
            (capabilities & kCanQuality))
            compression->put_Quality(Quality);
    }
    ComPtr<IAMVfwCompressDialogs> dialogs;
    if (!VfWState.empty() && SUCCEEDED(filter->QueryInterface(IID_IAMVfwCompressDialogs, dialogs.AsVoidOut())) && dialogs)
        dialogs->SendDriverMessage(kSetState, reinterpret_cast<LONG_PTR>(VfWState.data()),
                                   static_cast<LONG_PTR>(VfWState.size()));
    ComPtr<IPersistStream> persist;
    if (DSState.empty() || FAILED(filter->QueryInterface(IID_IPersistStream, persist.AsVoidOut())) || !persist) return;
    ComPtr<IStream> stream = StreamOnNewBlock(DSState.size());
    if (!stream || FAILED(stream->Write(DSState.data(), static_cast<ULONG>(DSState.size()), nullptr))) return;
    LARGE_INTEGER start = {};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return;
    if (FAILED(persist->Load(stream.Get()))) DebugOut(L"Failed to load DirectShow filter state!");
}

// The settings are cleared before the key is opened, so an absent key leaves none from before. The
// descriptor is replaced only when both its id and its name are stored.
void TDSEncoder::Load(const std::wstring& key) {
    Clear(false);
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(key)) return;
    if (registry.ValueExists(L"EncoderVfWState")) VfWState = ReadBlock(registry, L"EncoderVfWState");
    if (registry.ValueExists(L"EncoderDSState")) DSState = ReadBlock(registry, L"EncoderDSState");
    // A quality that is no 8-byte number is no quality.
    if (registry.ValueExists(L"EncoderVfWQuality") && registry.GetDataSize(L"EncoderVfWQuality") == 8) {
        Quality = registry.ReadFloat(L"EncoderVfWQuality");
        HasQuality = true;
    }
    if (registry.ValueExists(L"EncoderDevice") && registry.ValueExists(L"EncoderName")) {
        if (!Filter) Filter = TDSFilter::CreateNamed(L"", L"");
        Filter->Id = registry.ReadString(L"EncoderDevice");
        Filter->Name = registry.ReadString(L"EncoderName");
    }
}

// Creates the key when needed and deletes the values of what is not held, so that a later Load
// finds this state and no remains of an older one.
void TDSEncoder::Save(const std::wstring& key) {
    TRegistry registry;
    registry.Access = KEY_ALL_ACCESS;
    if (!registry.OpenKey(key, true)) return;
    WriteOrDelete(registry, L"EncoderVfWState", VfWState);
    WriteOrDelete(registry, L"EncoderDSState", DSState);
    if (HasQuality)
        registry.WriteFloat(L"EncoderVfWQuality", Quality);
    else
        registry.DeleteValue(L"EncoderVfWQuality");
    if (Filter) {
        registry.WriteString(L"EncoderDevice", Filter->Id);
        registry.WriteString(L"EncoderName", Filter->Name);
    } else {
        registry.DeleteValue(L"EncoderDevice");
        registry.DeleteValue(L"EncoderName");
    }
}
