# Writes a C++ source holding every catalogue as a byte array, and each
# language's message ids sorted with the resource defining them.
# Inputs: OUTPUT, CATALOGUE_DIR, RESOURCES (names joined with ":").
string(REPLACE ":" ";" resources "${RESOURCES}")
set(body "")
set(tables "")
set(id_tables "")
# Indexed by UiLanguage: zh-CN is 0, en-US is 1.
foreach(tag zh-CN en-US)
  string(REPLACE "-" "_" ident "${tag}")
  set(rows "")
  set(keyed_ids "")
  set(source 0)
  foreach(res ${resources})
    # A line that starts with a letter begins a message: "id =", blanks
    # optional (comments, terms and a pattern's indented lines start
    # otherwise). Semicolons would split CMake's lists; no id holds one.
    file(READ "${CATALOGUE_DIR}/${tag}/${res}.ftl" text)
    string(REPLACE ";" "" text "${text}")
    string(REGEX MATCHALL "\n[A-Za-z][A-Za-z0-9_-]* *=" heads "\n${text}")
    foreach(head IN LISTS heads)
      string(REGEX REPLACE "^\n([A-Za-z0-9_-]+) *=$" "\\1" id "${head}")
      # A space sorts before every character of an id, so the keys sort as
      # the ids do.
      list(APPEND keyed_ids "${id} ${source}")
    endforeach()
    math(EXPR source "${source} + 1")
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

  list(SORT keyed_ids)
  set(names "")
  set(entries "")
  set(offset 0)
  set(previous "")
  foreach(key IN LISTS keyed_ids)
    string(REPLACE " " ";" parts "${key}")
    list(GET parts 0 id)
    list(GET parts 1 source)
    if(id STREQUAL previous)
      message(FATAL_ERROR "${tag}: the message id ${id} is defined more than once")
    endif()
    set(previous "${id}")
    string(LENGTH "${id}" length)
    string(APPEND names "\n    \"${id}\"")
    string(APPEND entries "{${offset},${length},${source}},")
    math(EXPR offset "${offset} + ${length}")
  endforeach()
  string(APPEND body "const char ${ident}_ids[] =${names};\n")
  string(APPEND body "const MessageIdEntry ${ident}_id_entries[] = {${entries}};\n")
  string(APPEND id_tables "    MessageIdIndex{std::string_view(${ident}_ids, ${offset}), ${ident}_id_entries},\n")
endforeach()

set(content "// Generated from the .ftl catalogues; do not edit.
#include \"zand-i18n/catalogue_data.h\"

namespace zand::i18n {
namespace {
${body}
const std::array<std::array<CatalogueResource, CATALOGUE_RESOURCE_COUNT>, UI_LANGUAGE_COUNT> RESOURCES = {
${tables}};
const std::array<MessageIdIndex, UI_LANGUAGE_COUNT> MESSAGE_IDS = {
${id_tables}};
} // namespace

std::span<const CatalogueResource, CATALOGUE_RESOURCE_COUNT> catalogue_resources(UiLanguage language)
{
    return RESOURCES[ui_language_index(language)];
}

const MessageIdIndex& catalogue_message_ids(UiLanguage language)
{
    return MESSAGE_IDS[ui_language_index(language)];
}

} // namespace zand::i18n
")
file(WRITE "${OUTPUT}" "${content}")
