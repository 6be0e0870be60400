// What a plugin registered at start-up, by the names plugin-inspect uses: the test host's plain
// data (testhost/registration_model.h), which the worker sends over its pipe (protocol.h) and
// every report is made from, each field as testhost/registration_rows.h shows it. Its texts are
// UTF-8 here, converted from the host's code page in the worker.
#pragma once

#include "testhost/registration_model.h"

namespace inspect {

using Registration = testhost::Registration;
using Class = Registration::Class;
using Property = Registration::Property;
using Method = Registration::Method;
using Event = Registration::Event;
using Declared = Registration::Declared;
using EntryRequest = Registration::Entry;

}  // namespace inspect
