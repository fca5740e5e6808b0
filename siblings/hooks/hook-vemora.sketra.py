# PyInstaller hook for vemora.sketra. The module builds its submodules
# drawing2d and imaging itself; at import it uses the enum module.
hiddenimports = ["enum"]
