# Preferences record, option enumerations, themes, shortcuts, profiles.
