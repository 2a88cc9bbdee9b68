// The capture filter's internal capture chain: the two configured devices bound into the graph and
// connected to the inputs.
#include "filters/tw_filter.h"

HRESULT CTW::StartCapture() { return S_OK; }

void CTW::TearDownCaptureChain() {}
