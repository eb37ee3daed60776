// Inter for text and Cinzel for display type, bundled with the interface (no remote font).
import '@fontsource-variable/inter';
import '@fontsource-variable/cinzel';
