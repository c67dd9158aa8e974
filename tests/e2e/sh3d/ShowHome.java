// The designer's own 3D view of a saved home, drawn offscreen from the
// home's camera (the observer when the home was saved looking through its
// eyes, as MakeHome saves them: the virtual visitor's view, which draws
// the rooms' ceilings), or from the stored viewpoint named after the size,
// and written as a PNG. Usage: java ShowHome HOME OUT.png WIDTH HEIGHT [VIEWPOINT]
import com.eteks.sweethome3d.io.HomeFileRecorder;
import com.eteks.sweethome3d.model.Camera;
import com.eteks.sweethome3d.model.Home;
import com.eteks.sweethome3d.swing.HomeComponent3D;
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;

public class ShowHome {
    public static void main(String[] args) throws Exception {
        Home home = new HomeFileRecorder().readHome(args[0]);
        int width = Integer.parseInt(args[2]), height = Integer.parseInt(args[3]);
        if (args.length > 4) {
            Camera stored = null;
            for (Camera camera : home.getStoredCameras())
                if (camera.getName().equals(args[4])) stored = camera;
            if (stored == null) throw new IllegalArgumentException("the home has no viewpoint " + args[4]);
            home.getObserverCamera().setCamera(stored);
            home.setCamera(home.getObserverCamera());
        }
        HomeComponent3D view = new HomeComponent3D(home);
        BufferedImage image = view.getOffScreenImage(width, height);
        ImageIO.write(image, "png", new File(args[1]));
        System.exit(0);
    }
}
