// CMemAllocator and CMediaSample: properties, commit cycle, blocking GetBuffer, sample state.
#include <atomic>
#include <thread>

#include "graph_helpers.h"

namespace twtest {
namespace {

// Drives the base classes' memory allocator and its samples directly through their COM interfaces,
// without a filter or pin. Every test takes a fresh allocator from NewAllocator, sets properties
// through Configure, commits and then asks for samples; the order matters, since Commit fails
// before a size is set and GetBuffer fails before Commit. Most tests hold samples as raw pointers,
// because the exact moment of Release is what frees a buffer, wakes a waiting thread or ends the
// allocator's life.
ComPtr<IMemAllocator> NewAllocator() {
    HRESULT hr = S_OK;
    CUnknown* obj = CMemAllocator::CreateInstance(nullptr, &hr);
    EXPECT_EQ(S_OK, hr);
    ComPtr<IMemAllocator> alloc;
    EXPECT_EQ(S_OK, obj->NonDelegatingQueryInterface(IID_IMemAllocator, alloc.AsVoidOut()));
    return alloc;
}

// The arguments follow the field order of ALLOCATOR_PROPERTIES. The granted values are dropped, so
// a test that needs them asks GetProperties.
HRESULT Configure(IMemAllocator* alloc, long count, long size, long align = 1, long prefix = 0) {
    ALLOCATOR_PROPERTIES want = {count, size, align, prefix}, got = {};
    return alloc->SetProperties(&want, &got);
}

TEST(Allocator, PropertiesAreCheckedAndFixedWhileCommitted) {
    ComPtr<IMemAllocator> alloc = NewAllocator();
    // Neither 0 nor 3 is a power of two, so both are refused as alignments.
    EXPECT_EQ(VFW_E_BADALIGN, Configure(alloc.Get(), 1, 10, 0));
    EXPECT_EQ(VFW_E_BADALIGN, Configure(alloc.Get(), 1, 10, 3));
    // The two refused calls must have stored nothing, or Commit would find a size here.
    EXPECT_EQ(VFW_E_SIZENOTSET, alloc->Commit()) << "nothing set yet";
    ASSERT_EQ(S_OK, Configure(alloc.Get(), 2, 100, 16, 8));
    ALLOCATOR_PROPERTIES got = {};
    ASSERT_EQ(S_OK, alloc->GetProperties(&got));
    EXPECT_EQ(2, got.cBuffers);
    EXPECT_EQ(100, got.cbBuffer);
    ASSERT_EQ(S_OK, alloc->Commit());
    EXPECT_EQ(VFW_E_ALREADY_COMMITTED, Configure(alloc.Get(), 3, 100));

    IMediaSample* held = nullptr;
    ASSERT_EQ(S_OK, alloc->GetBuffer(&held, nullptr, nullptr, 0));
    // Decommit succeeds with a sample out, but that sample still uses the memory, so the
    // properties stay fixed until it is released.
    ASSERT_EQ(S_OK, alloc->Decommit());
    EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING, Configure(alloc.Get(), 3, 100));
    held->Release();
    EXPECT_EQ(S_OK, Configure(alloc.Get(), 3, 100));
}

TEST(Allocator, BuffersHonourAlignmentAndPrefix) {
    ComPtr<IMemAllocator> alloc = NewAllocator();
    ASSERT_EQ(S_OK, Configure(alloc.Get(), 3, 1000, 16, 8));
    ASSERT_EQ(S_OK, alloc->Commit());
    IMediaSample* samples[3] = {};
    // All three samples are held at once, so that each buffer of the pool is checked and not one
    // buffer three times.
    for (IMediaSample*& s : samples) {
        ASSERT_EQ(S_OK, alloc->GetBuffer(&s, nullptr, nullptr, 0));
        BYTE* p = nullptr;
        ASSERT_EQ(S_OK, s->GetPointer(&p));
        // GetPointer answers the address after the prefix, and it is this address that must be a
        // multiple of 16.
        EXPECT_EQ(0u, reinterpret_cast<UINT_PTR>(p) % 16);
        // The size leaves out the prefix: 1000, not 1008.
        EXPECT_EQ(1000, s->GetSize());
        p[-8] = 0xAB;  // the prefix is ours to write
        p[999] = 0xCD;
    }
    for (IMediaSample* s : samples) s->Release();
    alloc->Decommit();
}

TEST(Allocator, GetBufferBlocksUntilASampleReturnsOrTheAllocatorIsDecommitted) {
    ComPtr<IMemAllocator> alloc = NewAllocator();
    ASSERT_EQ(S_OK, Configure(alloc.Get(), 1, 16));
    IMediaSample* first = nullptr;
    EXPECT_EQ(VFW_E_NOT_COMMITTED, alloc->GetBuffer(&first, nullptr, nullptr, 0));
    ASSERT_EQ(S_OK, alloc->Commit());
    ASSERT_EQ(S_OK, alloc->GetBuffer(&first, nullptr, nullptr, 0));
    IMediaSample* none = nullptr;
    // The only buffer is out, so a plain call would block; AM_GBF_NOWAIT turns the wait into an
    // error.
    EXPECT_EQ(VFW_E_TIMEOUT, alloc->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT));

    ComPtr<IMemAllocatorCallbackTemp> callback;
    ASSERT_EQ(S_OK, alloc->QueryInterface(IID_IMemAllocatorCallbackTemp, callback.AsVoidOut()));
    LONG freeCount = -1;
    EXPECT_EQ(S_OK, callback->GetFreeCount(&freeCount));
    EXPECT_EQ(0, freeCount);

    // Written by the waiting thread and read here while it may still run, hence atomic. E_PENDING
    // stands for "GetBuffer has not returned yet".
    std::atomic<HRESULT> waited{E_PENDING};
    std::thread waiter([&] {
        IMediaSample* s = nullptr;
        waited = alloc->GetBuffer(&s, nullptr, nullptr, 0);
        if (s) s->Release();
    });
    Sleep(100);
    EXPECT_EQ(E_PENDING, waited.load()) << "waits while every buffer is out";
    // The release has to come before the join, because the thread can only end once it gets this
    // buffer.
    first->Release();
    waiter.join();
    EXPECT_EQ(S_OK, waited.load());

    // Does not block, since the waiter gave its sample back before it ended.
    ASSERT_EQ(S_OK, alloc->GetBuffer(&first, nullptr, nullptr, 0));
    waited = E_PENDING;
    std::thread second([&] {
        IMediaSample* s = nullptr;
        waited = alloc->GetBuffer(&s, nullptr, nullptr, 0);
        if (s) s->Release();
    });
    Sleep(100);
    // The buffer is still out, so the thread is woken by the decommit alone and gets an error, not
    // a sample.
    ASSERT_EQ(S_OK, alloc->Decommit());
    second.join();
    EXPECT_EQ(VFW_E_NOT_COMMITTED, waited.load());
    first->Release();
}

TEST(Allocator, DecommitWithSamplesOutKeepsTheAllocatorAliveUntilTheyReturn) {
    ComPtr<IMemAllocator> alloc = NewAllocator();
    ASSERT_EQ(S_OK, Configure(alloc.Get(), 2, 64));
    ASSERT_EQ(S_OK, alloc->Commit());
    IMediaSample* out = nullptr;
    ASSERT_EQ(S_OK, alloc->GetBuffer(&out, nullptr, nullptr, 0));
    ASSERT_EQ(S_OK, alloc->Decommit());
    LONG before = CBaseObject::ObjectsActive();
    // Drops the test's own reference; from here on only the outstanding sample keeps the
    // allocator.
    alloc.Reset();
    EXPECT_EQ(before, CBaseObject::ObjectsActive()) << "still alive for the outstanding sample";
    BYTE* p = nullptr;
    out->GetPointer(&p);
    // The last byte of the 64 must still be backed by memory after the decommit.
    p[63] = 1;
    out->Release();
    EXPECT_EQ(before - 1, CBaseObject::ObjectsActive());
}

TEST(Allocator, ReturnedSamplesComeBackClean) {
    ComPtr<IMemAllocator> alloc = NewAllocator();
    // With a single buffer the second GetBuffer has to hand out the sample that the first user
    // left marked.
    ASSERT_EQ(S_OK, Configure(alloc.Get(), 1, 32));
    ASSERT_EQ(S_OK, alloc->Commit());
    IMediaSample* s = nullptr;
    ASSERT_EQ(S_OK, alloc->GetBuffer(&s, nullptr, nullptr, 0));
    REFERENCE_TIME t0 = 5, t1 = 9;
    s->SetTime(&t0, &t1);
    s->SetSyncPoint(TRUE);
    s->SetDiscontinuity(TRUE);
    CMediaType mt = Rgb32();
    s->SetMediaType(&mt);
    // One byte more than the buffer holds is refused; exactly 32 is allowed.
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, s->SetActualDataLength(33));
    EXPECT_EQ(S_OK, s->SetActualDataLength(32));
    s->Release();

    ASSERT_EQ(S_OK, alloc->GetBuffer(&s, nullptr, nullptr, 0));
    EXPECT_EQ(S_FALSE, s->IsSyncPoint());
    EXPECT_EQ(S_FALSE, s->IsDiscontinuity());
    AM_MEDIA_TYPE* attached = nullptr;
    EXPECT_EQ(S_FALSE, s->GetMediaType(&attached));
    REFERENCE_TIME a = 0, b = 0;
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, s->GetTime(&a, &b));
    s->Release();
    alloc->Decommit();
}

TEST(MediaSample, TimesAndProperties) {
    ComPtr<IMemAllocator> alloc = NewAllocator();
    ASSERT_EQ(S_OK, Configure(alloc.Get(), 1, 32));
    ASSERT_EQ(S_OK, alloc->Commit());
    IMediaSample* raw = nullptr;
    ASSERT_EQ(S_OK, alloc->GetBuffer(&raw, nullptr, nullptr, 0));
    // Takes over the reference that GetBuffer gave, so the Reset at the end returns the sample.
    ComPtr<IMediaSample> s = ComPtr<IMediaSample>::Adopt(raw);

    REFERENCE_TIME start = 100, stop = 0;
    ASSERT_EQ(S_OK, s->SetTime(&start, nullptr));
    // Without a stop time GetTime reports start plus one, here 100 + 1, and says so by its success
    // code.
    EXPECT_EQ(VFW_S_NO_STOP_TIME, s->GetTime(&start, &stop));
    EXPECT_EQ(101, stop);
    LONGLONG m0 = 0, m1 = 0;
    EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, s->GetMediaTime(&m0, &m1));
    m0 = 10;
    m1 = 20;
    ASSERT_EQ(S_OK, s->SetMediaTime(&m0, &m1));
    m0 = m1 = 0;
    EXPECT_EQ(S_OK, s->GetMediaTime(&m0, &m1));
    EXPECT_EQ(20, m1);

    ComPtr<IMediaSample2> s2;
    ASSERT_EQ(S_OK, s->QueryInterface(IID_IMediaSample2, s2.AsVoidOut()));
    AM_SAMPLE2_PROPERTIES props = {};
    ASSERT_EQ(S_OK, s2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)));
    // Only a start was set, so of the two flags just AM_SAMPLE_TIMEVALID may be on.
    EXPECT_EQ(AM_SAMPLE_TIMEVALID, props.dwSampleFlags & (AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID));
    EXPECT_EQ(32, props.cbBuffer);

    CMediaType mt = Yuy2();
    // With the stop flag set as well, GetTime answers plain S_OK and the real stop of 2 instead of
    // start plus one.
    props.dwSampleFlags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_TYPECHANGED;
    props.tStart = 1;
    props.tStop = 2;
    props.lActual = 7;
    props.pMediaType = &mt;
    ASSERT_EQ(S_OK, s2->SetProperties(sizeof(props), reinterpret_cast<const BYTE*>(&props)));
    EXPECT_EQ(S_OK, s->IsSyncPoint());
    EXPECT_EQ(S_OK, s->GetTime(&start, &stop));
    EXPECT_EQ(2, stop);
    EXPECT_EQ(7, s->GetActualDataLength());
    AM_MEDIA_TYPE* attached = nullptr;
    ASSERT_EQ(S_OK, s->GetMediaType(&attached));
    EXPECT_TRUE(CMediaType(*attached) == mt);
    DeleteMediaType(attached);
    EXPECT_EQ(S_OK, s->GetMediaTime(&m0, &m1)) << "media times are not part of the properties";

    props.lActual = 33;
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, s2->SetProperties(sizeof(props), reinterpret_cast<const BYTE*>(&props)));

    BYTE other[4] = {};
    // SetPointer belongs to the class and not to IMediaSample, hence the cast.
    auto* sample = static_cast<CMediaSample*>(s.Get());
    BYTE* own = nullptr;
    s->GetPointer(&own);
    ASSERT_EQ(S_OK, sample->SetPointer(other, 4));
    BYTE* p = nullptr;
    s->GetPointer(&p);
    EXPECT_EQ(other, p);
    EXPECT_EQ(4, s->GetSize());
    // The sample gets its own memory back before it returns to the pool, since the other array
    // lives on this stack.
    sample->SetPointer(own, 32);
    s.Reset();
    alloc->Decommit();
}

}  // namespace
}  // namespace twtest
