// Reusable heap buffers of the Media Sample Buffer, the queued command record and its queue.
#pragma once

#include <cstddef>
#include <memory>

#include "baseclasses/streams.h"

// A fixed number of slots; a slot's buffer is kept and reused until a larger one is asked for.
class CMSBBufferPool {
public:
    explicit CMSBBufferPool(int slots);
    ~CMSBBufferPool();
    CMSBBufferPool(const CMSBBufferPool&) = delete;
    CMSBBufferPool& operator=(const CMSBBufferPool&) = delete;

    // FALSE when the slot table or the event could not be made.
    bool IsValid() const { return m_slots != nullptr && m_freed.IsValid(); }
    int SlotCount() const { return m_slotCount; }
    int InUse();

    // size bytes behind an 8-byte header, or NULL: every slot in use (without wait),
    // the memory could not be had, or waiting was cancelled.
    BYTE* Acquire(size_t size, bool wait);
    // Takes back an address that Acquire handed out.
    void Release(BYTE* data);
    // While cancelled, Acquire gives up instead of waiting; waiters wake at once.
    void CancelWaits(bool cancel);

private:
    struct Slot {
        size_t allocated = 0;
        size_t requested = 0;
        bool inUse = false;
        BYTE* buffer = nullptr;
    };
    static const size_t kHeader = 8;

    CCritSec m_lock;
    CHandleOwner m_freed;  // manual reset, set whenever a slot is released
    Slot* m_slots = nullptr;
    int m_slotCount;
    int m_inUse = 0;
    bool m_cancelled = false;
};

enum MSBCommandCode : LONG { MSBCommand_EndThread = 0, MSBCommand_Sample = 1, MSBCommand_EndOfStream = 2,
                             MSBCommand_NewSegment = 3 };

// One queued item. For samples, pMediaType and pbBuffer point into the pools.
struct MSBCommand {
    LONG command;
    ULONG generation;  // flush generation it was queued in
    union {
        AM_SAMPLE2_PROPERTIES sample;
        struct {
            REFERENCE_TIME start;
            REFERENCE_TIME stop;
            double rate;
        } segment;
    };
    BYTE* data;    // start of the data inside the pool buffer
    LONG usable;   // bytes usable from data on
    BYTE mediaTimesValid;
    LONGLONG mediaStart;
    LONGLONG mediaEnd;
};
#if !defined(_WIN64)
static_assert(sizeof(MSBCommand) == 88, "queued command record");
#endif

// The data pool and the media-type pool; shared with the samples lent downstream,
// which may outlive the filter.
struct CMSBPools {
    CMSBPools(int buffers) : data(buffers), types(2 * buffers) {}
    bool IsValid() const { return data.IsValid() && types.IsValid(); }
    // Gives a sample command's type copy and data buffer back (each only when present).
    void ReleaseItemBuffers(MSBCommand& command);

    CMSBBufferPool data;
    CMSBBufferPool types;
};

// Where a sample's data goes inside a pool buffer: the buffer is asked for acquireSize
// bytes; the data starts at the buffer rounded up to align, plus prefix.
struct MSBDataLayout {
    size_t acquireSize;
    LONG align;
    LONG prefix;
    LONG usable;  // bytes from the data start to the end of the rounded size
};
// FALSE when the values are out of range: actual or prefix negative, align outside
// 1..kMaxMSBAlignment, or a total beyond 31 bits.
bool ComputeDataLayout(LONG actual, LONG align, LONG prefix, MSBDataLayout* layout);
BYTE* DataStart(BYTE* buffer, const MSBDataLayout& layout);
const LONG kMaxMSBAlignment = 4096;

// Growing ring of commands; refuses new ones while a flush is under way.
class CMSBCommandQueue {
public:
    CMSBCommandQueue();
    ~CMSBCommandQueue();
    CMSBCommandQueue(const CMSBCommandQueue&) = delete;
    CMSBCommandQueue& operator=(const CMSBCommandQueue&) = delete;

    bool IsValid() const { return m_items != nullptr; }
    // S_OK; S_FALSE (not queued) while flushing or when a flush began after
    // generation was read; E_OUTOFMEMORY when it cannot grow. The end-thread command
    // is always taken.
    HRESULT Push(MSBCommand command, ULONG generation);
    // The oldest command, FALSE when empty.
    bool Pop(MSBCommand* command);
    // Removes every command, oldest first, handing each to release.
    template <class F>
    void Clear(F release) {
        CAutoLock lock(&m_lock);
        while (m_count > 0) {
            MSBCommand c = m_items[m_read];
            m_read = (m_read + 1) % m_capacity;
            --m_count;
            release(c);
        }
        m_read = m_write = 0;
    }
    // From BeginFlush to EndFlush nothing is queued and older commands are out of date.
    void SetFlushing(bool flushing);
    bool IsCurrent(ULONG generation);
    ULONG Generation();
    int Count();

private:
    CCritSec m_lock;
    MSBCommand* m_items = nullptr;
    int m_capacity = 0;
    int m_count = 0;
    int m_read = 0;
    int m_write = 0;
    ULONG m_generation = 0;
    bool m_flushing = false;
};
