"""The Markdown reference of the module: an index and one page per
submodule, saying what the stubs say (every class with its constructors,
methods and their overloads, properties, static attributes and
enumeration members), with links between the types, and for each result
declared as a class that others derive from, the cast that reaches the
object's own type."""

from .emit_module import container_kind
from .pyface import Face, reachable

HEADER = "<!-- Generated from the API description; do not edit. -->\n"

KIND_WORDS = {"class": "class", "struct": "value type", "interface": "interface", "static": "static class",
              "enum": "enumeration", "flags": "flag set"}

HELPERS = {"_Path": "str \\| bytes \\| PathLike", "_Stream": "stream"}

INDEX_INTRO = """\
# The `vemora.psd` reference

Every type of the module, one page per submodule. The submodules are
attributes of their parents, not entries of `sys.modules`:

```python
import vemora.psd as psd
PsdImage = psd.fileformats.psd.PsdImage      # not: from vemora.psd.fileformats.psd import PsdImage
```

How to read a page:

- Every parameter is required and may be given by position or by its
  keyword. A method listed with several signatures tries them in the
  order shown; the first one whose arguments convert is called.
- *X | None*: None is accepted (it reaches the library as a null
  reference; a member that needs an object raises for it).
- *Array[X]*: a .NET array of X: indexable, iterable, sliced into lists,
  its items writable. *Sequence[X]* as a parameter takes a Python list or
  tuple as well as such an array.
- *stream*: a Python binary file object (`open(path, "rb")`,
  `io.BytesIO()`), or a .NET stream a member returned.
- A result declared as a class comes back as a wrapper of that class,
  even when the object is of a class derived from it: `Image.load` gives
  an `Image`, `PsdImage.layers` gives `Layer`s. The page says so where
  classes derive from the declared one; the casting builtins reach them:
  `PsdImage._cast_as(image).value` is the object as a `PsdImage`, or None
  when it is not one (`_cast_to` does the same and also takes None).
  `TextLayer._is_assignable(layer)` only asks. A result declared as an
  interface comes back as its object's own class.
- A .NET exception raises `RuntimeError` with the text
  "Proxy error(<.NET exception type>): <message>"; a member the library
  does not implement raises it with `System.NotImplementedException`.
- Type stubs with the same facts sit beside the module in each package
  tree (`vemora/psd/**/*.pyi`), for editors and type checkers.

"""


def page_name(module_name):
    return module_name + ".md"


class ReferenceEmitter:

    def __init__(self, api):
        self.api = api
        self.face = Face(api)
        # The classes that name each interface in their own lists (a result
        # declared as the interface is an object of one of them).
        self.implementers = {}
        for t in sorted(api.types, key=lambda t: t.name):
            if t.kind in ("class", "struct"):
                for i in t.interfaces + t.clr_interfaces:
                    if hasattr(i, "attempts"):
                        self.implementers.setdefault(i.full_name, []).append(t)

    # ------------------------------------------------------------ names

    def link(self, t, here):
        """A link to a type's entry, from the page of module `here`."""
        label = t.within.name + "." + t.name if t.within is not None else t.name
        target = "" if t.module == here else page_name(t.module)
        return "[%s](%s#%s)" % (label, target, anchor(t))

    def render(self, a, here):
        k = a.kind
        if k == "none":
            return "None"
        if k in ("builtin", "typing", "stdlib"):
            return a.value
        if k == "type":
            return self.link(a.value, here)
        if k == "helper":
            if a.value == "_Array":
                return "Array[%s]" % self.render(a.args[0], here)
            if a.value == "_CastResult":
                return "CastResult[%s]" % self.render(a.args[0], here)
            return HELPERS[a.value]
        if k == "generic":
            args = [self.render(x, here) for x in a.args]
            if a.value == "Optional":
                return "%s \\| None" % args[0]
            if a.value == "Union":
                return " \\| ".join(args)
            return "%s[%s]" % (a.value, ", ".join(args))
        raise AssertionError(k)

    def signature(self, name, a, here):
        params = ", ".join("%s: %s" % (p.keyword, self.render(self.face.param(p), here)) for p in a.params)
        result = self.render(self.face.result(a.result), here)
        return "**%s**(%s) → %s" % (name, params, result) if result != "None" else "**%s**(%s)" % (name, params)

    def cast_note(self, word, here, what):
        t = self.face.cast_note_type(word)
        if t is None:
            return ""
        derived = self.face.subclasses(t)
        shown = ", ".join(self.link(d, here) for d in derived[:6]) + (", ..." if len(derived) > 6 else "")
        example = derived[0]
        return ("  \n  %s as %s, whatever the object's own class (%s): reach that with "
                "`%s._cast_as(x).value` (None when it is not one)." % (what, self.link(t, here), shown, example.name))

    # ------------------------------------------------------------ pages

    def type_entry(self, t, here):
        face = self.face
        out = ['<a id="%s"></a>' % anchor(t), "", "## %s" % (t.within.name + "." + t.name if t.within else t.name), ""]
        facts = [KIND_WORDS[t.kind]]
        if not t.is_enum:
            if t.base is not None:
                facts.append("derives from %s" % self.link(t.base, here))
            interfaces = [i for i in t.interfaces if hasattr(i, "attempts")]
            if interfaces:
                facts.append(("extends " if t.kind == "interface" else "implements ") +
                             ", ".join(self.link(i, here) for i in interfaces))
            if t.disposable:
                facts.append("a context manager (`with`: disposed at the end)")
            container = container_kind(t)
            if container == "list":
                facts.append("a .NET list: indexable, iterable, `len()`, `append`, `insert`, `remove`, ...")
            elif container == "collection":
                facts.append("a .NET collection: iterable, `len()`, `in`")
            elif "_IterableWrapper" in face.interop_names(t):
                facts.append("iterable")
            if t.items is not None:
                facts.append("indexable: its items are %s" % self.link(t.items, here))
            derived = [d for d in face.subclasses(t) if d.base is t]
            if derived:
                facts.append("derived: " + ", ".join(self.link(d, here) for d in derived))
            if t.kind == "interface":
                users = self.implementers.get(t.full_name, [])
                if users:
                    shown = ", ".join(self.link(u, here) for u in users[:8])
                    facts.append("implemented by %s%s" % (shown, ", ..." if len(users) > 8 else ""))
        else:
            facts.append("`%s` of %s" % ("IntFlag" if t.kind == "flags" else "IntEnum", t.underlying))
        out.append(" · ".join(facts))
        out.append("")
        if t.summary:
            out += [t.summary, ""]
        if t.is_enum:
            out.append(", ".join("`%s` = %d" % (m.python_name, m.value) for m in t.enum_members) or "(no members)")
            out.append("")
            return out
        name = t.name
        if t.ctors:
            out += ["Constructors:", ""]
            out += ["- " + self.signature(name, a, here) for a in reachable(face, t.ctors)]
            out.append("")
        methods = [m for m in t.methods if not m.static]
        statics = [m for m in t.methods if m.static]
        for title, group, static in (("Methods", methods, False), ("Static methods", statics, True)):
            if not group:
                continue
            out += [title + ":", ""]
            for m in group:
                attempts = reachable(face, m.attempts)
                lines = [self.signature(m.python_name, a, here) for a in attempts]
                results = list(dict.fromkeys(a.result for a in attempts))
                notes = "".join(self.cast_note(r, here, "The items come back" if r.endswith("[]")
                                               else "The result comes back") for r in results)
                out.append("- " + "  \n  ".join(lines) + notes)
            out.append("")
        if t.mixed:
            out += ["Methods with a static form, read on the class, and a form read on an instance:", ""]
            for s, i in t.mixed:
                lines = [self.signature("%s.%s" % (name, s.python_name), a, here) for a in reachable(face, s.attempts)]
                lines += [self.signature("x." + i.python_name, a, here) for a in reachable(face, i.attempts)]
                out.append("- " + "  \n  ".join(lines))
            out.append("")
        props = [p for p in t.properties if not p.static]
        if props:
            out += ["Properties:", ""]
            for p in props:
                kind = "read-write" if p.writable else "read-only"
                note = self.cast_note(p.word, here, "The items come back" if p.word.endswith("[]")
                                      else "The value comes back")
                out.append("- **%s**: %s — %s%s" % (p.python_name, self.render(face.result(p.word), here), kind,
                                                     note))
            out.append("")
        sprops = [p for p in t.properties if p.static]
        if sprops:
            out += ["Static attributes:", ""]
            for p in sprops:
                setter = (" — set with `%s.set_%s(value)`" % (name, p.python_name)) if p.writable else " — read-only"
                out.append("- **%s**: %s%s" % (p.python_name, self.render(face.result(p.word), here), setter))
            out.append("")
        return out

    def module_page(self, m):
        here = m.name
        out = [HEADER.rstrip("\n"), "# %s" % m.name, ""]
        crumbs = []
        parts = m.name.split(".")
        for i in range(2, len(parts)):
            crumbs.append("[%s](%s)" % (".".join(parts[:i]), page_name(".".join(parts[:i]))))
        out.append("[Index](index.md)" + "".join(" · " + c for c in crumbs))
        out.append("")
        if m.children:
            out.append("Submodules: " + ", ".join("[%s](%s)" % (c.short, page_name(c.name)) for c in m.children))
            out.append("")
        types = self.face.module_types(m)
        if types:
            out += ["| Type | Kind | |", "|---|---|---|"]
            for t in types:
                out.append("| %s | %s | %s |" % (self.link(t, here), KIND_WORDS[t.kind], table_text(t.summary)))
            out.append("")
        for t in types:
            out += self.type_entry(t, here)
            for e in m.nested_enums(t):
                out += self.type_entry(e, here)
        return "\n".join(out).rstrip("\n") + "\n"

    def index(self):
        out = [HEADER.rstrip("\n"), INDEX_INTRO.rstrip("\n"), "", "| Module | Types |", "|---|---|"]
        for m in sorted(self.api.modules.values(), key=lambda m: m.name):
            out.append("| [%s](%s) | %d |" % (m.name, page_name(m.name), len(m.types)))
        return "\n".join(out) + "\n"

    def files(self):
        out = {"gen/reference/index.md": self.index()}
        for m in self.api.modules.values():
            out["gen/reference/" + page_name(m.name)] = self.module_page(m)
        return out


def anchor(t):
    return (t.within.name + "." + t.name) if t.within is not None else t.name


def table_text(text):
    return text.replace("|", "\\|")

