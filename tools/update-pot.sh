#!/usr/bin/env bash
# Re-extracts the texts marked with ORVIK_TEXT into po/tolvar-orvik_pi.pot and
# merges them into every po/LANG.po, so that translators see new and changed
# texts (new ones untranslated, changed ones marked fuzzy).
#   tools/update-pot.sh          extract and merge
#   tools/update-pot.sh --pot F  only write the template to F (used by the tests)
set -euo pipefail
cd "$(dirname "$0")/.."

pot=po/tolvar-orvik_pi.pot
merge=1
if [ "${1:-}" = --pot ]; then
    pot=$2
    merge=0
fi

# The plug-in's sources, in a stable order so that the template only changes
# when the texts or their places do.
# The programs' own texts (the toolkit, loader, viewer, the check, the chart
# maker, the export writers) share the catalogue.
mapfile -t sources < <(find plugin chart georef render raster messages check toolkit loader viewer make export -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)

# --keyword= drops xgettext's default keywords: only ORVIK_TEXT (the
# plug-in), UiText, UiUtf8 and UI_TEXT (the programs) mark a text.
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=ORVIK_TEXT \
         --keyword=UiText --keyword=UiUtf8 --keyword=UiFormat --keyword=UiFormatText --keyword=UI_TEXT \
         --keyword=UiPlural:1,2 --keyword=UiPluralText:1,2 --keyword=UI_PLURAL:1,2 \
         --keyword=CheckText --keyword=CheckFormat --keyword=CheckPlural:1,2 \
         --package-name=orvik --package-version=1.2 --msgid-bugs-address="the Orvik team" \
         --copyright-holder="the Orvik authors" \
         --output="$pot" "${sources[@]}"

if [ "$merge" = 1 ]; then
    for po in po/*.po; do
        msgmerge --quiet --no-wrap --update --backup=none "$po" "$pot"
    done
    echo "update-pot: $pot and $(ls po/*.po | tr '\n' ' ')"
fi
