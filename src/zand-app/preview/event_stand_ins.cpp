// Stand-in of the preview panes' handler of finished preview jobs: it keeps
// the newest message per key, as the panes will choose among them.

#include "zand-app/app/app.h"

namespace zand::app {

// Empties the five result channels one after another into the maps of preview_results. Each entry
// is keyed by its document, except for Markdown messages that are not Parsed.
void App::on_preview_ready() {
    PreviewResults& kept = preview_results;
    size_t taken = 0;
    taken += drain_channel(results.document_previews.receiver, [&](PreviewImageResult r) {
        kept.document_previews.insert_or_assign(r.document, std::move(r));
    });
    taken += drain_channel(results.svg_panes.receiver, [&](PreviewImageResult r) {
        kept.svg_panes.insert_or_assign(r.document, std::move(r));
    });
    taken += drain_channel(results.image_renders.receiver, [&](ImageRenderResult r) {
        kept.image_renders.insert_or_assign(r.document, std::move(r));
    });
    taken += drain_channel(results.markdown.receiver, [&](MarkdownPreviewMessage m) {
        if (auto* parsed = std::get_if<MarkdownPreviewMessage::Parsed>(&m.value)) {
            uint64_t id = parsed->document_id;
            kept.markdown_parses.insert_or_assign(id, std::move(*parsed));
        } else {
            // The other alternatives are keyed by their source text. The visitor takes it from
            // those that have such a member; the rest share the empty key, so of them all only the
            // last one stays.
            std::string source = std::visit(
                [](auto& v) -> std::string {
                    if constexpr (requires { v.source; })
                        return v.source;
                    else
                        return {};
                },
                m.value);
            kept.markdown_images.insert_or_assign(std::move(source), std::move(m));
        }
    });
    taken += drain_channel(results.tables.receiver, [&](TablePreviewResult r) {
        kept.tables.insert_or_assign(r.document, std::move(r));
    });
    // The count covers the messages taken, not the entries kept: three results for one document
    // record 3 and leave one entry. The call is recorded and a redraw requested even when nothing
    // was waiting.
    stand_ins.record("on_preview_ready", {int64_t(taken)});
    needs_redraw = true;
}

} // namespace zand::app
