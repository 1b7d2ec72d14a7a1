// The whole public API of the quorvex numerical library.
#ifndef QUORVEX_QUORVEX_H
#define QUORVEX_QUORVEX_H

// Containers, errors and products.
#include "quorvex/base/exceptions.h"
#include "quorvex/base/cached_allocator.h"
#include "quorvex/base/complex.h"
#include "quorvex/base/base_list.h"
#include "quorvex/base/dynamic_list.h"
#include "quorvex/base/replicator.h"
#include "quorvex/base/list.h"
#include "quorvex/base/small_list.h"
#include "quorvex/base/list_ops.h"
#include "quorvex/base/matrix.h"
#include "quorvex/base/products.h"
#include "quorvex/base/kronecker.h"

// Spin systems and spin operators.
#include "quorvex/spin/nucleus.h"
#include "quorvex/spin/spin_system.h"
#include "quorvex/spin/spin_operators.h"

// Spectrum calculation.
#include "quorvex/spectrum/eigensystem.h"
#include "quorvex/spectrum/inhomo_stash.h"
#include "quorvex/spectrum/static_spectrum.h"
#include "quorvex/spectrum/histogram.h"

#endif
