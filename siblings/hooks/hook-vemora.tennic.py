# PyInstaller hook for vemora.tennic: the module imports nothing at run time.
hiddenimports = []
