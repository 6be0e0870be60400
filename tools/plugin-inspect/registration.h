// What a plugin registered at start-up: the test host's plain data (testhost/registration.h),
// which the worker sends over its pipe (protocol.h) and every report is made from. Its texts are
// UTF-8 here, converted from the host's code page in the worker.
#pragma once

#include "testhost/registration.h"

namespace inspect {

using Registration = testhost::Registration;
using Class = Registration::Class;
using Property = Registration::Property;
using Method = Registration::Method;
using EntryRequest = Registration::Entry;

}  // namespace inspect
