# psd-tools' values (its strings, lists, dictionaries and wrapped numbers)
# as plain JSON values, for the scripts beside this one.
def plain(v):
    if hasattr(v, 'items'):
        return {str(plain(k)): plain(x) for k, x in v.items()}
    if isinstance(v, bytes):
        return v.decode('latin-1')
    if v is None or isinstance(v, (str, bool, int, float)):
        return v
    if hasattr(v, 'value'):
        return plain(v.value)
    return [plain(x) for x in v]
