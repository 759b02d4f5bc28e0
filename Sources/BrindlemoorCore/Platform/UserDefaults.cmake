# User defaults over QSettings.
