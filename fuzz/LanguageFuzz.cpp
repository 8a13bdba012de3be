// Fuzz target: the language file: its list of languages, and every listed language loaded
// and its texts looked up.
#include "FuzzFile.h"
#include "Settings/Languages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TLanguage language(WriteFuzzFile("QorvaPlayer.lng", data, size));
    const std::vector<std::string> names = language.ListLanguages();
    for (size_t i = 0; i < names.size() && i < 4; ++i) {
        language.SetLanguage(names[i]);
        for (int number : {0, 1, 2, 100, 614, 999, -1})
            (void)language.GetText(number);
        (void)language.IsPolish();
    }
    return 0;
}
