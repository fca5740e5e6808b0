# What psd-tools reads of a document's text layers: per layer (in record
# order), the plain text, the transform, the font names and, for every
# character of the engine text but the closing '\r', the style and
# paragraph values in effect (the run's own, else the default sheet's).
import json, sys, logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
style_keys, paragraph_keys = json.loads(sys.argv[2]), json.loads(sys.argv[3])
from plain import plain


def per_char(runs, lengths, defaults, key_path, keys):
    out = []
    for run, n in zip(runs, lengths):
        data = run
        for k in key_path:
            data = data.get(k, {}) if hasattr(data, 'get') else {}
        for _ in range(n):
            row = {}
            for k in keys:
                if k in data:
                    row[k] = plain(data[k])
                elif k in defaults:
                    row[k] = plain(defaults[k])
            out.append(row)
    return out

out = []
for layer in PSDImage.open(sys.argv[1]).descendants():
    if layer.kind != 'type':
        continue
    ed, rd = layer.engine_dict, layer.resource_dict
    styles = rd['StyleSheetSet'][0]['StyleSheetData'] if 'StyleSheetSet' in rd else {}
    paras = rd['ParagraphSheetSet'][0]['Properties'] if 'ParagraphSheetSet' in rd else {}
    text = plain(ed['Editor']['Text'])
    chars_s = per_char(ed['StyleRun']['RunArray'], ed['StyleRun']['RunLengthArray'], styles,
                       ['StyleSheet', 'StyleSheetData'], style_keys)
    chars_p = per_char(ed['ParagraphRun']['RunArray'], ed['ParagraphRun']['RunLengthArray'], paras,
                       ['ParagraphSheet', 'Properties'], paragraph_keys)
    n = len(text) - 1 if text.endswith('\r') else len(text)
    out.append({'name': layer.name, 'text': layer.text, 'engine_text': text[:n],
                'transform': list(layer._record.tagged_blocks.get_data(b'TySh').transform),
                'fonts': [plain(f['Name']) for f in rd['FontSet']],
                'styles': chars_s[:n], 'paragraphs': chars_p[:n]})
print(json.dumps(out))
