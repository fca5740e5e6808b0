# PyInstaller hook for vemora.baskel: the module imports nothing at run time.
hiddenimports = []
