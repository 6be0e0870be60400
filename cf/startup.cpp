// The CF library's start-up: 92 registrations. First the 21 classes, each after its superclass
// (the set list class stands before CFSetVRK, the dictionary and bag list classes after their
// mutable classes); then the four global tables, record by record. No class comes after a global.
#include "cf/cf_library.h"
#include "host/binding.h"

void pluginStartUp() {
    host::PluginRegisterClass(&cfObjectClass);
    host::PluginRegisterClass(&cfStringClass);
    host::PluginRegisterClass(&cfMutableStringClass);
    host::PluginRegisterClass(&cfBooleanClass);
    host::PluginRegisterClass(&cfNumberClass);
    host::PluginRegisterClass(&cfDictionaryClass);
    host::PluginRegisterClass(&cfMutableDictionaryClass);
    host::PluginRegisterClass(&cfDictionaryListClass);
    host::PluginRegisterClass(&cfArrayClass);
    host::PluginRegisterClass(&cfMutableArrayClass);
    host::PluginRegisterClass(&cfBinaryDataClass);
    host::PluginRegisterClass(&cfMutableBinaryDataClass);
    host::PluginRegisterClass(&cfSetListClass);
    host::PluginRegisterClass(&cfSetClass);
    host::PluginRegisterClass(&cfMutableSetClass);
    host::PluginRegisterClass(&cfBagClass);
    host::PluginRegisterClass(&cfMutableBagClass);
    host::PluginRegisterClass(&cfBagListClass);
    host::PluginRegisterClass(&cfCharacterSetClass);
    host::PluginRegisterClass(&cfMutableCharacterSetClass);
    host::PluginRegisterClass(&cfURLClass);

    for (const MethodDefinition &method : cfCharacterSetGlobals) host::PluginRegisterMethod(&method);
    for (const MethodDefinition &method : cfURLGlobals) host::PluginRegisterMethod(&method);
    for (const MethodDefinition &method : cfObjectGlobals) host::PluginRegisterMethod(&method);
    for (const MethodDefinition &method : cfLibraryGlobals) host::PluginRegisterMethod(&method);
}
