# Writes a C++ source holding every catalogue as a byte array.
# Inputs: OUTPUT, CATALOGUE_DIR, RESOURCES (names joined with ":").
string(REPLACE ":" ";" resources "${RESOURCES}")
set(body "")
set(tables "")
set(index 0)
# Indexed by UiLanguage: zh-CN is 0, en-US is 1.
foreach(tag zh-CN en-US)
  string(REPLACE "-" "_" ident "${tag}")
  set(rows "")
  foreach(res ${resources})
    file(READ "${CATALOGUE_DIR}/${tag}/${res}.ftl" hex HEX)
    string(LENGTH "${hex}" hex_len)
    math(EXPR size "${hex_len} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    string(REPLACE "-" "_" res_ident "${res}")
    string(APPEND body "alignas(1) const unsigned char ${ident}_${res_ident}[] = {\n${bytes}0};\n")
    string(APPEND rows "    CatalogueResource{\"${res}\", std::string_view(reinterpret_cast<const char*>(${ident}_${res_ident}), ${size})},\n")
  endforeach()
  string(APPEND tables "    std::array<CatalogueResource, CATALOGUE_RESOURCE_COUNT>{\n${rows}    },\n")
endforeach()

set(content "// Generated from the .ftl catalogues; do not edit.
#include \"zand-i18n/catalogue_data.h\"

namespace zand::i18n {
namespace {
${body}
const std::array<std::array<CatalogueResource, CATALOGUE_RESOURCE_COUNT>, UI_LANGUAGE_COUNT> RESOURCES = {
${tables}};
} // namespace

std::span<const CatalogueResource, CATALOGUE_RESOURCE_COUNT> catalogue_resources(UiLanguage language)
{
    return RESOURCES[ui_language_index(language)];
}

} // namespace zand::i18n
")
file(WRITE "${OUTPUT}" "${content}")
