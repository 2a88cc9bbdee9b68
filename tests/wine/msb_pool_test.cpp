// The Media Sample Buffer's pool, data layout and queue, linked directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "filters/sample_buffer/media_sample_buffer.h"
#include "filters/sample_buffer/msb_allocator.h"
#include "filters/sample_buffer/msb_buffer_pool.h"

namespace {

// The fields acquire and usable are compared only when ok is true; refused cases carry zeros
// there.
struct LayoutCase {
    const char* name;
    LONG actual, align, prefix;
    bool ok;
    size_t acquire;
    LONG usable;
};

TEST(MSBLayout, RoundsPrefixAndDataToTheAlignmentAndRefusesWildValues) {
    // First case: prefix 8 plus 1000 bytes is 1008, already a multiple of 16, and another 16 is
    // added as room to shift the start, giving 1024. Less the prefix, 1000 are usable. With
    // alignment 3, 10 bytes round up to 12 and 3 more make 15.
    const LayoutCase cases[] = {
        {"1000 bytes, align 16, prefix 8", 1000, 16, 8, true, 1008 + 16, 1000},
        {"plain copy", 1000, 1, 0, true, 1001, 1000},
        {"alignment not a power of two", 10, 3, 0, true, 12 + 3, 12},
        {"largest alignment", 1, 4096, 0, true, 4096 + 4096, 4096},
        {"alignment beyond 4096", 1, 8192, 0, false, 0, 0},
        {"alignment 0", 1, 0, 0, false, 0, 0},
        {"negative prefix", 1, 1, -8, false, 0, 0},
        {"negative length", -1, 1, 0, false, 0, 0},
        {"total beyond 31 bits", 0x7FFFFFF0, 16, 64, false, 0, 0},
        {"prefix beyond 31 bits with the data", 0x40000000, 1, 0x40000000, false, 0, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        MSBDataLayout layout{};
        ASSERT_EQ(c.ok, ComputeDataLayout(c.actual, c.align, c.prefix, &layout));
        if (!c.ok) continue;
        EXPECT_EQ(c.acquire, layout.acquireSize);
        EXPECT_EQ(c.usable, layout.usable);
        // The data start lies inside the buffer for every possible buffer address.
        for (uintptr_t base : {uintptr_t(0x1000), uintptr_t(0x1001), uintptr_t(0x100F)}) {
            // These addresses are only calculated with and never read or written. They cover an
            // aligned base, one just past a boundary and one just before the next.
            BYTE* buffer = reinterpret_cast<BYTE*>(base);
            BYTE* data = DataStart(buffer, layout);
            // The start of the prefix is what gets aligned, not the data. With alignment 16 and
            // prefix 8 the data itself lies 8 bytes past a boundary.
            EXPECT_EQ(0u, (reinterpret_cast<uintptr_t>(data) - c.prefix) % c.align);
            EXPECT_GE(data, buffer);
            EXPECT_LE(data + layout.usable, buffer + layout.acquireSize);
        }
    }
}

TEST(MSBPool, HandsOutLowestFreeSlotAndReusesItsBuffer) {
    CMSBBufferPool pool(2);
    ASSERT_TRUE(pool.IsValid());
    BYTE* a = pool.Acquire(100, false);
    BYTE* b = pool.Acquire(50, false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(2, pool.InUse());
    EXPECT_EQ(nullptr, pool.Acquire(10, false));  // full, no wait

    pool.Release(a);
    EXPECT_EQ(1, pool.InUse());
    EXPECT_EQ(a, pool.Acquire(80, false));  // slot 0 again, its buffer big enough
    pool.Release(a);
    pool.Release(b);
    pool.Release(b);  // a second release of the same address changes nothing
    EXPECT_EQ(0, pool.InUse());
}

TEST(MSBPool, MemoryThatCannotBeHadCountsAsNoBuffer) {
    CMSBBufferPool pool(1);
    // Waiting is allowed here, yet the call returns at once, since no release could cure a failed
    // allocation. The slot must be given back too: in a pool of one, the next waiting Acquire
    // would otherwise block forever.
    EXPECT_EQ(nullptr, pool.Acquire(0x7FFFFFF0, true));
    EXPECT_EQ(0, pool.InUse());
    BYTE* small = pool.Acquire(16, true);
    EXPECT_NE(nullptr, small);
    pool.Release(small);
}

struct Waiter {
    CMSBBufferPool* pool;
    // Starts as a non-null marker, so that a null result can only come from Acquire itself and not
    // from a thread that never ran.
    BYTE* result = reinterpret_cast<BYTE*>(1);
    static DWORD WINAPI Run(LPVOID p) {
        auto* w = static_cast<Waiter*>(p);
        w->result = w->pool->Acquire(10, true);
        return 0;
    }
};

TEST(MSBPool, WaitingAcquireWakesOnReleaseAndGivesUpWhenCancelled) {
    CMSBBufferPool pool(1);
    BYTE* held = pool.Acquire(10, false);
    ASSERT_TRUE(held);

    // The thread works on the caller's Waiter, so that object must outlive it. Each thread is
    // waited for before its result is read.
    auto start = [](Waiter* w) { return CHandleOwner(CreateThread(nullptr, 0, Waiter::Run, w, 0, nullptr)); };
    Waiter released{&pool};
    CHandleOwner thread = start(&released);
    // The timeout is the expected outcome: the thread is still blocked because the only buffer is
    // held.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread.Get(), 100));
    pool.Release(held);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.Get(), 5000));
    ASSERT_NE(nullptr, released.result);

    Waiter cancelled{&pool};
    CHandleOwner second = start(&cancelled);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(second.Get(), 100));
    // The pool is full again, as the first waiter still owns the buffer, so only the cancel can
    // end this wait. Cancelling is a state that lasts until it is switched off below.
    pool.CancelWaits(true);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second.Get(), 5000));
    EXPECT_EQ(nullptr, cancelled.result);
    pool.CancelWaits(false);
    pool.Release(released.result);
}

// The sample length serves as a serial number, so the order of commands can be checked after they
// are popped.
MSBCommand Numbered(int n) {
    MSBCommand c{};
    c.command = MSBCommand_Sample;
    c.sample.lActual = n;
    return c;
}

TEST(MSBQueue, GrowsInOrderAndRefusesWhatAFlushMadeStale) {
    CMSBCommandQueue queue;
    ASSERT_TRUE(queue.IsValid());
    const ULONG before = queue.Generation();
    // Wrap the ring first, then make it grow twice.
    for (int i = 0; i < 7; ++i) ASSERT_EQ(S_OK, queue.Push(Numbered(i), before));
    MSBCommand c;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(queue.Pop(&c));
    for (int i = 7; i < 32; ++i) ASSERT_EQ(S_OK, queue.Push(Numbered(i), before));
    // Two of the first seven commands are left after five pops, and 25 more were pushed, which
    // makes 27, numbered 5 to 31.
    EXPECT_EQ(27, queue.Count());
    for (int i = 5; i < 32; ++i) {
        ASSERT_TRUE(queue.Pop(&c));
        EXPECT_EQ(i, c.sample.lActual);
    }
    EXPECT_FALSE(queue.Pop(&c));

    queue.SetFlushing(true);
    // While flushing, a sample is refused even when it carries the current generation.
    EXPECT_EQ(S_FALSE, queue.Push(Numbered(1), queue.Generation()));
    MSBCommand end{};
    end.command = MSBCommand_EndThread;
    // The end command gets through during a flush and with generation 0, so a worker thread can be
    // told to finish at any time.
    EXPECT_EQ(S_OK, queue.Push(end, 0));
    queue.SetFlushing(false);
    // Read before the flush: refused after it, too.
    EXPECT_EQ(S_FALSE, queue.Push(Numbered(2), before));
    EXPECT_FALSE(queue.IsCurrent(before));
    EXPECT_EQ(S_OK, queue.Push(Numbered(3), queue.Generation()));

    int released = 0;
    // What remains is the end command and sample 3, as the refused samples were never queued.
    // Clear passes each command to the callback, where an owner can release what the command
    // holds.
    queue.Clear([&](MSBCommand&) { ++released; });
    EXPECT_EQ(2, released);
    EXPECT_EQ(0, queue.Count());
}

TEST(MSBPoolCount, DividesTheBudgetBySampleSizeWithinTheLimit) {
    EXPECT_EQ(48, CMSB::PoolBufferCount(7000000, 144000, 100));
    EXPECT_EQ(1, CMSB::PoolBufferCount(100000, 144000, 100));
    EXPECT_EQ(25, CMSB::PoolBufferCount(7000000, 0, 25));
    // The budget is divided unsigned.
    EXPECT_EQ(100, CMSB::PoolBufferCount(-1, 144000, 100));
}

TEST(MSBAllocator, TakesAnyAlignmentUpTo4096AndSamplesWithoutSize) {
    HRESULT hr = S_OK;
    auto* allocator = new CMSBAllocator(L"Allocator", &hr);
    ASSERT_EQ(S_OK, hr);
    // A new base-class object starts with a count of 0, so this takes the first reference. The
    // matching release at the end destroys the allocator, which is why it is never deleted
    // directly.
    allocator->NonDelegatingAddRef();
    const struct {
        long align;
        HRESULT expected;
    } cases[] = {{1, S_OK}, {3, S_OK}, {4096, S_OK}, {4097, VFW_E_BADALIGN}, {8192, VFW_E_BADALIGN},
                 {0, VFW_E_BADALIGN}, {-16, VFW_E_BADALIGN}};
    for (const auto& c : cases) {
        // Asks for two buffers of size 0 with prefix 8, varying the alignment only. An alignment
        // of 3 is fine although it is no power of two; the limits are 1 and 4096.
        ALLOCATOR_PROPERTIES want = {2, 0, c.align, 8}, got = {};
        EXPECT_EQ(c.expected, allocator->SetProperties(&want, &got)) << c.align;
        if (c.expected == S_OK) {
            EXPECT_EQ(c.align, got.cbAlign);
            EXPECT_EQ(8, got.cbPrefix);
        }
    }
    // Size 0 (variable-size samples) commits: the samples have no memory of their own.
    EXPECT_EQ(S_OK, allocator->Commit());
    IMediaSample* sample = nullptr;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    EXPECT_EQ(0, sample->GetSize());
    // The sample goes back before Decommit, since an allocator cannot finish decommitting while a
    // sample is still out.
    sample->Release();
    EXPECT_EQ(S_OK, allocator->Decommit());
    allocator->NonDelegatingRelease();
}

}  // namespace
