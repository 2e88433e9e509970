// The spell checker's module: Hunspell loads the first time a dictionary is opened, not at every
// start (the words are found and encoded in app/editor/SpellChecker.cpp).

#include "app/document/ReaderModules.h"

#include <hunspell.hxx>

// The build it belongs to: a module of another build (an update installed while the application
// runs) may not match the types of ReaderModules.h.
extern "C" __attribute__((visibility("default"))) const char lumetraModuleBuild[] = LUMETRA_MODULE_BUILD;

extern "C" __attribute__((visibility("default"))) void* lumetraOpenDictionary(const char* aff, const char* dic,
                                                                             std::string& encoding)
{
    auto* hunspell = new Hunspell(aff, dic);
    encoding = hunspell->get_dict_encoding();
    return hunspell;
}

extern "C" __attribute__((visibility("default"))) bool lumetraSpell(void* dictionary, const std::string& word)
{
    return static_cast<Hunspell*>(dictionary)->spell(word);
}

extern "C" __attribute__((visibility("default"))) void lumetraCloseDictionary(void* dictionary)
{
    delete static_cast<Hunspell*>(dictionary);
}
