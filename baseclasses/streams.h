// The DirectShow base classes: one include for filter code.
#pragma once

#include "baseclasses/dshow_platform.h"

#include "baseclasses/unknown.h"
#include "baseclasses/locks.h"
#include "baseclasses/com_ptr.h"
#include "baseclasses/ref_time.h"
#include "baseclasses/media_type.h"
#include "baseclasses/video_format.h"
#include "baseclasses/setup_types.h"
#include "baseclasses/base_filter.h"
#include "baseclasses/base_pin.h"
#include "baseclasses/enumerators.h"
#include "baseclasses/input_pin.h"
#include "baseclasses/output_pin.h"
#include "baseclasses/stream_control.h"
#include "baseclasses/output_queue.h"
#include "baseclasses/persist_stream.h"
#include "baseclasses/seeking_passthru.h"
#include "baseclasses/class_factory.h"
#include "baseclasses/dll_register.h"
