// Class factory rules, DllCanUnloadNow and self-registration over a test template table.
#include "graph_helpers.h"

namespace twtest {
namespace {

// Gives the base classes a template table of two probe classes and checks what the DLL entry
// points make of it: class factories, unload counting, init routines and registry keys. A request
// goes from AMovieDllGetClassObject to a factory and on to the create function in the table.
// FactoryProbe serves both entries, once created normally and once with a failure reported. The
// object and lock counts belong to the whole process, so a test has to give back all it takes or
// the unload test fails.
const CLSID CLSID_FactoryProbe = {0xfa5ef1a4, 0x6d0e, 0x4bfc, {0x9c, 0x7b, 0x2d, 0x7a, 0x0a, 0x5b, 0x1c, 0x04}};
const CLSID CLSID_FailingProbe = {0xfa5ef1a5, 0x6d0e, 0x4bfc, {0x9c, 0x7b, 0x2d, 0x7a, 0x0a, 0x5b, 0x1c, 0x05}};
// Deliberately absent from the template table.
const CLSID CLSID_Unknown = {0xfa5ef1a6, 0x6d0e, 0x4bfc, {0x9c, 0x7b, 0x2d, 0x7a, 0x0a, 0x5b, 0x1c, 0x06}};

class FactoryProbe : public CUnknown, public IPersist {
public:
    explicit FactoryProbe(LPUNKNOWN outer) : CUnknown(L"Factory probe", outer) {}
    // Sends the public IUnknown calls to the owner, which is the outer object under aggregation
    // and otherwise the probe itself. The identity check in CreateInstanceRules rests on this.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // Everything but IPersist goes to CUnknown, which answers IUnknown and refuses the rest.
        if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetClassID(CLSID* c) override {
        *c = CLSID_FactoryProbe;
        return S_OK;
    }
    // Leaves phr untouched, so the caller's initial value stands as the result.
    static CUnknown* WINAPI Create(LPUNKNOWN outer, HRESULT* phr) {
        (void)phr;
        return new FactoryProbe(outer);
    }
    // Made, but reports a failure from its construction.
    static CUnknown* WINAPI CreateFailing(LPUNKNOWN outer, HRESULT* phr) {
        *phr = E_ACCESSDENIED;
        // An object comes back along with the error, so the factory has to destroy it;
        // CreateInstanceRules checks that by the object count.
        return new FactoryProbe(outer);
    }
};

int g_initCalls = 0;
// Ignores whether the module is loading or unloading, so one attach and one detach add up to 2.
void WINAPI CountInit(BOOL, const CLSID*) {
    ++g_initCalls;
}

const AMOVIESETUP_MEDIATYPE kPinTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};
// The structure takes a non-const name, hence the cast. The flags are rendered, output, zero and
// many: this is a single output pin.
const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(L""), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kPinTypes},
};
// This merit keeps the registered probe out of automatic graph building.
const AMOVIESETUP_FILTER kProbeSetup = {&CLSID_FactoryProbe, L"Factory probe filter", MERIT_DO_NOT_USE, 1, kPins};

}  // namespace
}  // namespace twtest

// At global scope because the base classes refer to this table and its count by these names. The
// second entry has neither an init routine nor filter data, so it adds no init call and gets class
// keys only.
CFactoryTemplate g_Templates[] = {
    {L"Factory probe", &twtest::CLSID_FactoryProbe, twtest::FactoryProbe::Create, twtest::CountInit,
     &twtest::kProbeSetup},
    {L"Failing probe", &twtest::CLSID_FailingProbe, twtest::FactoryProbe::CreateFailing, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

namespace twtest {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; on failure the
// caller may get an empty pointer.
ComPtr<IClassFactory> FactoryFor(REFCLSID clsid) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(S_OK, AMovieDllGetClassObject(clsid, IID_IClassFactory, factory.AsVoidOut()));
    return factory;
}

TEST(ClassFactory, HandsOutOnlyFactoriesOfKnownClasses) {
    // Starts as non-null so that the check below shows the failing call cleared it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, AMovieDllGetClassObject(CLSID_Unknown, IID_IClassFactory, &p));
    EXPECT_EQ(nullptr, p);
    // The class is known, but the interface is asked of the factory, which has no IPersist, and
    // not of the probe.
    EXPECT_EQ(E_NOINTERFACE, AMovieDllGetClassObject(CLSID_FactoryProbe, IID_IPersist, &p));
    EXPECT_EQ(nullptr, p);
    ComPtr<IUnknown> unk;
    EXPECT_EQ(S_OK, AMovieDllGetClassObject(CLSID_FactoryProbe, IID_IUnknown, unk.AsVoidOut()));
    EXPECT_EQ(E_POINTER, AMovieDllGetClassObject(CLSID_FactoryProbe, IID_IClassFactory, nullptr));
}

TEST(ClassFactory, CreateInstanceRules) {
    ComPtr<IClassFactory> factory = FactoryFor(CLSID_FactoryProbe);
    ASSERT_TRUE(factory);

    ComPtr<IPersist> persist;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IPersist, persist.AsVoidOut()));
    CLSID clsid;
    EXPECT_EQ(S_OK, persist->GetClassID(&clsid));

    ComPtr<IUnknown> none;
    // Taken while the factory and the first probe are alive, so only the refused object could
    // change it.
    LONG before = CBaseObject::ObjectsActive();
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IBaseFilter, none.AsVoidOut()));
    EXPECT_EQ(nullptr, none.Get());
    EXPECT_EQ(before, CBaseObject::ObjectsActive()) << "a refused object is destroyed";

    // Aggregation: only the inner IUnknown may be asked for; the inner object delegates to the outer.
    FactoryProbe outer(nullptr);
    // The outer object is on the stack. This extra reference keeps its count from falling to zero,
    // and so from deleting it, when the inner interfaces release theirs.
    outer.NonDelegatingAddRef();
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              factory->CreateInstance(static_cast<IPersist*>(&outer), IID_IPersist, none.AsVoidOut()));
    ComPtr<IUnknown> inner;
    // This IUnknown is the inner object's own and does not delegate; it alone controls the inner
    // object's life.
    ASSERT_EQ(S_OK, factory->CreateInstance(static_cast<IPersist*>(&outer), IID_IUnknown, inner.AsVoidOut()));
    ComPtr<IPersist> innerPersist;
    ASSERT_EQ(S_OK, inner->QueryInterface(IID_IPersist, innerPersist.AsVoidOut()));
    ComPtr<IUnknown> identity;
    ASSERT_EQ(S_OK, innerPersist->QueryInterface(IID_IUnknown, identity.AsVoidOut()));
    EXPECT_EQ(outer.GetOwner(), identity.Get()) << "the inner interface answers for the outer object";
    identity.Reset();
    // This reference is counted on the outer object, so it goes before the inner one, whose
    // release destroys the object behind the interface.
    innerPersist.Reset();
    inner.Reset();

    ComPtr<IClassFactory> failing = FactoryFor(CLSID_FailingProbe);
    // Measured again, because the second factory is now counted too.
    before = CBaseObject::ObjectsActive();
    EXPECT_EQ(E_ACCESSDENIED, failing->CreateInstance(nullptr, IID_IUnknown, none.AsVoidOut()));
    EXPECT_EQ(nullptr, none.Get());
    EXPECT_EQ(before, CBaseObject::ObjectsActive());
}

TEST(ClassFactory, CanUnloadOnlyWithoutObjectsAndLocks) {
    ASSERT_EQ(0, CBaseObject::ObjectsActive()) << "nothing may live between tests";
    EXPECT_EQ(S_OK, AMovieDllCanUnloadNow());
    ComPtr<IClassFactory> factory = FactoryFor(CLSID_FactoryProbe);
    EXPECT_EQ(S_FALSE, AMovieDllCanUnloadNow()) << "the factory itself counts";
    ComPtr<IUnknown> obj;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, obj.AsVoidOut()));
    ASSERT_EQ(S_OK, factory->LockServer(TRUE));
    // The lock is a count of its own and outlives the factory it was set through.
    factory.Reset();
    EXPECT_EQ(S_FALSE, AMovieDllCanUnloadNow());
    obj.Reset();
    EXPECT_EQ(S_FALSE, AMovieDllCanUnloadNow()) << "locked";
    // Any factory can undo the lock, so a new one serves.
    factory = FactoryFor(CLSID_FactoryProbe);
    ASSERT_EQ(S_OK, factory->LockServer(FALSE));
    factory.Reset();
    EXPECT_EQ(S_OK, AMovieDllCanUnloadNow());
}

TEST(ClassFactory, EntryPointKeepsTheInstanceAndRunsInitRoutines) {
    // The counter is global, so calls counted earlier must not show here.
    g_initCalls = 0;
    HINSTANCE self = GetModuleHandleW(nullptr);
    // Thread attach and detach run nothing; process attach and detach run each routine.
    EXPECT_TRUE(DllEntryPoint(self, DLL_THREAD_ATTACH, nullptr));
    EXPECT_EQ(0, g_initCalls);
    EXPECT_TRUE(DllEntryPoint(self, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(self, g_hInst);
    // One call for two templates, since only the first has an init routine.
    EXPECT_EQ(1, g_initCalls);
    EXPECT_TRUE(DllEntryPoint(self, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(2, g_initCalls);
}

// Any failure to open the key counts as absent, not just a missing one.
bool KeyExists(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A null name reads the key's default value. A missing value, one that is not a string or one that
// does not fit the buffer gives the marker text, which then shows in the failed comparison.
std::wstring StringValue(HKEY root, const wchar_t* path, const wchar_t* name) {
    wchar_t buffer[MAX_PATH] = {};
    DWORD bytes = sizeof(buffer);
    if (RegGetValueW(root, path, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) return L"<none>";
    return buffer;
}

TEST(Registration, RegistersClassKeysAndTheFilterAndRemovesThem) {
    // Set here so that the test does not depend on the entry point test having run; the server
    // path is that of this module.
    g_hInst = GetModuleHandleW(nullptr);
    // These paths spell out the probe class ids from the top of the file and have to change with
    // them.
    const wchar_t* probeKey = L"CLSID\\{FA5EF1A4-6D0E-4BFC-9C7B-2D7A0A5B1C04}";
    const wchar_t* probeServer = L"CLSID\\{FA5EF1A4-6D0E-4BFC-9C7B-2D7A0A5B1C04}\\InprocServer32";
    const wchar_t* failingKey = L"CLSID\\{FA5EF1A5-6D0E-4BFC-9C7B-2D7A0A5B1C05}";
    // The filter is registered under a category's Instance key, apart from the class's own key, so
    // its removal is checked separately.
    const wchar_t* instanceKey =
        L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{FA5EF1A4-6D0E-4BFC-9C7B-2D7A0A5B1C04}";

    ASSERT_EQ(S_OK, AMovieDllRegisterServer2(TRUE));
    EXPECT_EQ(L"Factory probe", StringValue(HKEY_CLASSES_ROOT, probeKey, nullptr));
    EXPECT_EQ(L"Both", StringValue(HKEY_CLASSES_ROOT, probeServer, L"ThreadingModel"));
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The probes are linked into the test program, so the registered server is the program itself.
    EXPECT_EQ(std::wstring(path), StringValue(HKEY_CLASSES_ROOT, probeServer, nullptr));
    EXPECT_EQ(L"Failing probe", StringValue(HKEY_CLASSES_ROOT, failingKey, nullptr));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, instanceKey));
    EXPECT_EQ(L"Factory probe filter", StringValue(HKEY_CLASSES_ROOT, instanceKey, L"FriendlyName"));

    EXPECT_EQ(S_OK, AMovieDllRegisterServer2(TRUE)) << "registering again replaces the old registration";

    ASSERT_EQ(S_OK, AMovieDllRegisterServer2(FALSE));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, probeKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, failingKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, instanceKey));
    EXPECT_EQ(S_OK, AMovieDllRegisterServer2(FALSE)) << "removing what is not registered is no error";
}

}  // namespace
}  // namespace twtest
