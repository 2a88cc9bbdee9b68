/*
 * Holds the memory and the ordering behind the sample buffer. Acquire and Release hand out slots
 * of reusable heap memory, each buffer carrying its slot index in a small header, and the layout
 * functions place aligned data inside such a buffer. The command queue is a ring whose generation
 * number rises with each flush, so commands from before a flush can be recognised. Pool and queue
 * each guard their state with a lock of their own.
 */
#include "filters/sample_buffer/msb_buffer_pool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

CMSBBufferPool::CMSBBufferPool(int slots)
    : m_freed(CreateEventW(nullptr, TRUE, TRUE, nullptr)), m_slotCount(slots > 0 ? slots : 0) {
    if (m_slotCount > 0) m_slots = new (std::nothrow) Slot[m_slotCount];
}

CMSBBufferPool::~CMSBBufferPool() {
    if (m_slots) {
        for (int i = 0; i < m_slotCount; ++i) std::free(m_slots[i].buffer);
    }
    delete[] m_slots;
}

int CMSBBufferPool::InUse() {
    CAutoLock lock(&m_lock);
    return m_inUse;
}

BYTE* CMSBBufferPool::Acquire(size_t size, bool wait) {
    if (!m_slots || size > SIZE_MAX - kHeader) return nullptr;
    m_lock.Lock();
    // Tested again after each wake-up, since another thread may have taken the freed slot or
    // waiting may have been cancelled.
    while (m_inUse >= m_slotCount) {
        if (!wait || m_cancelled) {
            m_lock.Unlock();
            return nullptr;
        }
        // Reset while the lock is still held: a Release that follows sets the event again, so its
        // wake-up cannot be lost.
        ResetEvent(m_freed.Get());
        m_lock.Unlock();
        WaitForSingleObject(m_freed.Get(), INFINITE);
        m_lock.Lock();
    }
    int index = 0;
    while (m_slots[index].inUse) ++index;
    Slot& slot = m_slots[index];
    if (!slot.buffer || slot.allocated < size) {
        std::free(slot.buffer);
        // If malloc fails, the slot stays free with no buffer and a size of 0, and can be tried
        // again later.
        slot.allocated = 0;
        slot.buffer = static_cast<BYTE*>(std::malloc(size + kHeader));
        if (!slot.buffer) {
            // No memory counts as no free buffer.
            m_lock.Unlock();
            return nullptr;
        }
        slot.allocated = size;
        const uint32_t slotIndex = static_cast<uint32_t>(index);
        std::memcpy(slot.buffer + 4, &slotIndex, 4);
    }
    slot.inUse = true;
    slot.requested = size;
    std::memset(slot.buffer, 0, 4);
    ++m_inUse;
    m_lock.Unlock();
    return slot.buffer + kHeader;
}

void CMSBBufferPool::Release(BYTE* data) {
    if (!data) return;
    CAutoLock lock(&m_lock);
    uint32_t index = 0;
    std::memcpy(&index, data - kHeader + 4, 4);
    // The header index is believed only if that slot is in use and owns this very address; a
    // repeated release of a free slot thus leaves m_inUse alone.
    if (index >= static_cast<uint32_t>(m_slotCount) || !m_slots[index].inUse ||
        m_slots[index].buffer + kHeader != data) {
        return;
    }
    m_slots[index].inUse = false;
    --m_inUse;
    SetEvent(m_freed.Get());
}

void CMSBBufferPool::CancelWaits(bool cancel) {
    CAutoLock lock(&m_lock);
    m_cancelled = cancel;
    if (cancel) SetEvent(m_freed.Get());
}

void CMSBPools::ReleaseItemBuffers(MSBCommand& command) {
    if (command.command != MSBCommand_Sample) return;
    // The format block goes back first, because its address is stored in the type record. Clearing
    // the pointers makes a second call do nothing.
    if (AM_MEDIA_TYPE* type = command.sample.pMediaType) {
        if (type->pbFormat) types.Release(type->pbFormat);
        types.Release(reinterpret_cast<BYTE*>(type));
        command.sample.pMediaType = nullptr;
    }
    if (command.sample.pbBuffer) {
        data.Release(command.sample.pbBuffer);
        command.sample.pbBuffer = nullptr;
        command.data = nullptr;
    }
}

bool ComputeDataLayout(LONG actual, LONG align, LONG prefix, MSBDataLayout* layout) {
    if (actual < 0 || prefix < 0 || align < 1 || align > kMaxMSBAlignment) return false;
    uint64_t rounded = static_cast<uint64_t>(prefix) + static_cast<uint64_t>(actual);
    // Division rather than a bit mask, since align need not be a power of two. With actual 1000,
    // align 16 and prefix 10, 1010 rounds up to 1024, acquireSize is 1040 and usable is 1014.
    rounded = (rounded + static_cast<uint64_t>(align) - 1) / static_cast<uint64_t>(align) * align;
    // The extra align bytes cover the shift in DataStart, which is at most align - 1.
    const uint64_t acquire = rounded + static_cast<uint64_t>(align);
    if (acquire + 8 > 0x7FFFFFFFull) return false;
    layout->acquireSize = static_cast<size_t>(acquire);
    layout->align = align;
    layout->prefix = prefix;
    layout->usable = static_cast<LONG>(rounded - static_cast<uint64_t>(prefix));
    return true;
}

BYTE* DataStart(BYTE* buffer, const MSBDataLayout& layout) {
    const uintptr_t a = static_cast<uintptr_t>(layout.align);
    uintptr_t p = (reinterpret_cast<uintptr_t>(buffer) + a - 1) / a * a;
    return reinterpret_cast<BYTE*>(p) + layout.prefix;
}

CMSBCommandQueue::CMSBCommandQueue() : m_items(new (std::nothrow) MSBCommand[10]), m_capacity(m_items ? 10 : 0) {}

CMSBCommandQueue::~CMSBCommandQueue() {
    delete[] m_items;
}

HRESULT CMSBCommandQueue::Push(MSBCommand command, ULONG generation) {
    CAutoLock lock(&m_lock);
    // A producer that read generation 4 is refused once a flush has raised it to 5, even if that
    // flush has already ended.
    if (command.command != MSBCommand_EndThread && (m_flushing || generation != m_generation)) return S_FALSE;
    if (m_count == m_capacity) {
        const int capacity = m_capacity + 10;
        auto* grown = new (std::nothrow) MSBCommand[capacity];
        if (!grown) return E_OUTOFMEMORY;
        // Unrolls the ring so that the oldest command lands at index 0: with capacity 10 and
        // m_read 7, the old slots 7, 8, 9, 0 to 6 become 0 to 9, and writing goes on at 10.
        for (int i = 0; i < m_count; ++i) grown[i] = m_items[(m_read + i) % m_capacity];
        delete[] m_items;
        m_items = grown;
        m_capacity = capacity;
        m_read = 0;
        m_write = m_count;
    }
    command.generation = m_generation;
    m_items[m_write] = command;
    m_write = (m_write + 1) % m_capacity;
    ++m_count;
    return S_OK;
}

// Also returns commands from before a flush; the caller checks them with IsCurrent and takes over
// their buffers.
bool CMSBCommandQueue::Pop(MSBCommand* command) {
    CAutoLock lock(&m_lock);
    if (m_count == 0) return false;
    *command = m_items[m_read];
    m_read = (m_read + 1) % m_capacity;
    --m_count;
    return true;
}

void CMSBCommandQueue::SetFlushing(bool flushing) {
    CAutoLock lock(&m_lock);
    m_flushing = flushing;
    // Raised only when a flush begins, so commands queued after it ends stay current.
    if (flushing) ++m_generation;
}

bool CMSBCommandQueue::IsCurrent(ULONG generation) {
    CAutoLock lock(&m_lock);
    return generation == m_generation && !m_flushing;
}

ULONG CMSBCommandQueue::Generation() {
    CAutoLock lock(&m_lock);
    return m_generation;
}

int CMSBCommandQueue::Count() {
    CAutoLock lock(&m_lock);
    return m_count;
}
