# PyInstaller hook for vemora.mirvane: the module imports nothing at run time.
hiddenimports = []
